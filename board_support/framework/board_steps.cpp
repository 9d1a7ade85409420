/*
 * Carries out start-up and shut-down work for the board packages and keeps no state of its own.
 * Button objects go to the caller through pointer references, and the caller hands the same
 * pointers to ReleaseGPIOButtons at the end. The set-up functions return no result, so a failure
 * cannot stop the caller's start-up.
 */
#include "board_steps.h"

#include <cstdint>

#include "ZzUtils.h"
#include "register_file.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _board_detail_ {

namespace {

// Indexed by the value of Step, so the texts must stand in the enum's order. The assertion below
// compares only the count, 12 + 1 = 13, and would not notice two texts swapped.
const char* const kStepText[] = {
    "Reset LED",
    "Reset LEDs",
    "Reset Video ProcAmp",
    "Reset Audio Mixer",
    "Reset Audio Mixer Source Volume...",
    "Initialize ADCX Mixer Volume Table",
    "Initialize DACX Mixer Volume Table",
    "Reset Volume",
    "Reset MIC Input",
    "Reset CS42L51 Volume",
    "Reset FPGA Volume",
    "Reset Keys",
    "Setup GPIO Buttons",
};
static_assert(sizeof kStepText / sizeof kStepText[0] == static_cast<int>(Step::SetupGPIOButtons) + 1,
              "one text per step");

const char* const kCS42L51Volume[] = {
    "TARN_CS42L51_VOLUME_0", "TARN_CS42L51_VOLUME_1", "TARN_CS42L51_VOLUME_2",
    "TARN_CS42L51_VOLUME_3", "TARN_CS42L51_VOLUME_4",
};
const int kCodecChannels = 5;

// In the rows below, dataOffset is the pin mask shifted left by two: pins 2 and 3 give 0x0C, and
// 0x0C << 2 is 0x30.
struct ButtonBank {
    uint32_t base;
    uint32_t dataOffset;
    const char* name;
};

const ButtonBank kButtonBanks[] = {
    {0x12150000, 0x3FC, "g_button0"},  // GPIO group 0, all pins
    {0x12270000, 0x30, "g_button1"},   // group 18, pins 2 and 3
    {0x122C0000, 0x300, "g_button2"},  // group 23, pins 6 and 7
    {0x12220000, 0x200, "g_button3"},  // group 13, pin 7
};

// The switch state travels in the command channel's offset: 0xE1 off (0xE0
// would be on); the data byte is 0 either way.
const int kHDCPOff = 0xE1;

}  // namespace

void AnnounceStep(Step step) { __log_print_debug("%s", kStepText[static_cast<int>(step)]); }

void SetHDCPSwitch(HI3531ASOC_MCU& mcu, const char* where) {
    __log_print_debug("SetHDCPSwitch: %d", 0);
    uint8_t data = 0;
    WriteRegisters(mcu, kCommandChannel, kHDCPOff, &data, 1, where);
}

int CS42L51StartVolume(int channel) {
    // Guards the name array: channel 5 or -1 gives 128 without reading the environment.
    if (channel < 0 || channel >= kCodecChannels) return 128;
    return ZzUtils::GetEnvIntValue(kCS42L51Volume[channel], channel == 4 ? 255 : 128);
}

void SetupGPIOButtons(_helper_detail_::GPIOButton*& button0, _helper_detail_::GPIOButton*& button1,
                      _helper_detail_::GPIOButton*& button2, _helper_detail_::GPIOButton*& button3,
                      const char* where) {
    AnnounceStep(Step::SetupGPIOButtons);
    _helper_detail_::GPIOButton** buttons[] = {&button0, &button1, &button2, &button3};
    for (int i = 0; i < 4; ++i) {
        // The caller's pointer is set before Create is tried, so a button whose Create fails is
        // still released later. An old pointer is overwritten, so ReleaseGPIOButtons must come
        // before a second setup.
        _helper_detail_::GPIOButton* button = *buttons[i] = new _helper_detail_::GPIOButton;
        button->mBase = kButtonBanks[i].base;
        button->mDataOffset = kButtonBanks[i].dataOffset;
        if (!button->Create()) __log_print_error("%s(%d): %s->Create failed", where, __LINE__, kButtonBanks[i].name);
    }
}

void ReleaseGPIOButtons(_helper_detail_::GPIOButton*& button0, _helper_detail_::GPIOButton*& button1,
                        _helper_detail_::GPIOButton*& button2, _helper_detail_::GPIOButton*& button3) {
    _helper_detail_::GPIOButton** buttons[] = {&button0, &button1, &button2, &button3};
    for (_helper_detail_::GPIOButton** button : buttons) {
        // Boards without buttons, and a repeated release, arrive here with null pointers.
        if (!*button) continue;
        (*button)->Destroy();
        delete *button;
        *button = nullptr;
    }
}

}  // namespace _board_detail_
