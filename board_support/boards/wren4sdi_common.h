// What the WREN4SDI boards share: the register file of their MCU (each
// revision uses a prefix of it), the state that their start-up creates, the
// operations that the revisions do alike and the start-up steps, which each
// revision lists as data. Each revision's namespace names these as its own
// (WREN4SDI.h); one board runs per process, so the revisions share the state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Pinpoke.h"
#include "board_records.h"
#include "gpio_helpers.h"
#include "mcu_resolution.h"

class HI3531ASOC_MCU;

namespace _wren4sdi_common_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_MIC_INPUT_IN;
using _board_detail_::SET_VOLUME_IN;
typedef _board_detail_::LED<8> LED;
typedef RESOLUTION _mcu_resolution_t;

// Registers 0 to 23 as the first generation reads them.
struct _mcu_info_t {
    _mcu_info_t();  // every record 0
    _mcu_resolution_t resolution[4];
};
static_assert(sizeof(_mcu_info_t) == 24, "registers 0 to 23");

// Device 0x64, byte for byte, of V12 to V14B.
struct HISILICON_INTERFACE {
    RESOLUTION resolution[4];  // record k: MCU input k
    uint8_t led[13][8];
    uint8_t Volume[5];  // codec channels, volume-table values
    uint8_t AudioMixer;
    uint8_t VideoOutMode;  // the SDI output low-rate flag, or the video output mode
    uint8_t AudioMixerVolume[8];
    uint8_t MICInput[5];
};

static_assert(offsetof(HISILICON_INTERFACE, led) == 24, "register map");
static_assert(offsetof(HISILICON_INTERFACE, Volume) == 128, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioMixer) == 133, "register map");
static_assert(offsetof(HISILICON_INTERFACE, VideoOutMode) == 134, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioMixerVolume) == 135, "register map");
static_assert(offsetof(HISILICON_INTERFACE, MICInput) == 143, "register map");
static_assert(sizeof(HISILICON_INTERFACE) == 148, "register map");

// The state of the revisions with buttons and volumes.
extern _helper_detail_::GPIOButton* g_button0;
extern _helper_detail_::GPIOButton* g_button1;
extern _helper_detail_::GPIOButton* g_button2;
extern _helper_detail_::GPIOButton* g_button3;
extern const unsigned char* g_ADCXMixerVolumeTable0;  // table A
extern Pinpoke* g_gpio12_2;                           // V14B: SoC GPIO group 12, pin 2

// Size list R1, the width as stored, no status flag.
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
// Input i is MCU input 3 - i, SDI; where: the reporting operation.
bool ReadFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats, RESOLUTION* block, const char* where,
                 _board_detail_::ResolutionParser parse = ParseMCUResolution);
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);

// The thirteen LEDs at 24 in slot order.
bool WriteLEDs(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in, const char* where);
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);  // index 0-12
bool SetAudioMixerMask(HI3531ASOC_MCU& mcu, int mask);
bool SetAudioMixerMask(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN& in);  // as it is
bool SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps);  // the low-rate flag
bool SetVideoOutMode(HI3531ASOC_MCU& mcu, int mode);
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);  // channel 0-4, table A
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume);  // source & 7
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in);
// The microphone input byte of channel 0-4 (where: the reporting operation).
bool WriteMICInput(HI3531ASOC_MCU& mcu, int channel, uint8_t value, const char* where);

// Start-up steps, in the order a revision lists them.
enum class Step {
    ResetLED,                     // an all-zero backlight through the revision's SetLEDStatus
    ResetAudioMixer,              // mixer mask property 0xFF
    ResetAudioMixerSourceVolume,  // every source volume 128
    InitializeADCXMixerVolumeTable,
    ResetVolume,        // every codec channel 128
    ConfigureGPIO12_2,  // the SoC pin's function and its Pinpoke as an output
    ResetMICInput,      // every microphone input 1 through the revision's SetMICInput
    SetupGPIOButtons,
};

struct Revision {
    const Step* steps;
    size_t count;
    bool (*setLEDStatus)(HI3531ASOC_MCU&, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN&);
    bool (*setMICInput)(HI3531ASOC_MCU&, const SET_MIC_INPUT_IN&);  // null without ResetMICInput
    const char* where;                                              // names the reporter of a failed step
};

template <size_t N>
constexpr Revision MakeRevision(const Step (&steps)[N],
                                bool (*setLEDStatus)(HI3531ASOC_MCU&, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN&),
                                bool (*setMICInput)(HI3531ASOC_MCU&, const SET_MIC_INPUT_IN&), const char* where) {
    return Revision{steps, N, setLEDStatus, setMICInput, where};
}

// Runs the revision's steps in order, each whatever the last one gave.
void Run(HI3531ASOC_MCU& mcu, const Revision& revision);
// Gives back what any Run created: buttons, the GPIO12_2 pin, the volume table.
void Stop();

}  // namespace _wren4sdi_common_
