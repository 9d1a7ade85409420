/*
 * Implements the start-up, format reading, LED, key, video and audio operations once, as templates
 * over a board's register image. A setter typically fills one field of a local image and passes it
 * on with the image, so the field's place in the struct selects the register. LED changes take two
 * stages: the cache functions only alter the caller's next buffer, and IdleLEDs or UpdateLEDs
 * sends it. Run drives a package's own functions through the pointers in StartUp and has to set
 * the volume tables before it sets the codec volume. The macro at the end instantiates the
 * templates for the two register maps.
 */
#include "dune_family.h"

#include <cstring>

#include "DUNE.h"
#include "HI3531ASOC_MCU.h"
#include "PEBBLE.h"
#include "board_steps.h"
#include "led_cache.h"
#include "register_file.h"
#include "register_values.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _dune_family_ {

using namespace _board_detail_;

namespace {

const InputSource kInputs[] = {{0, kHDMI}, {1, kSDI}};
const FormatLayout kFormats = {2, kInputs, 2, false};
const ResolutionRules kRules = {&kSizesR3, true, false};

// Taking the array by reference keeps its length in the type; passed by value it would decay to a
// pointer and sizeof would measure that.
template <typename Array>
constexpr int CountOf(const Array& array) {
    return static_cast<int>(sizeof array / sizeof array[0]);
}

}  // namespace

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    RESOLUTION block[2];
    return GetAllFormats(mcu, formats, kFormats, block, ParseMCUResolution, __FUNCTION__);
}

void ParseMCUResolution(int, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
}

// width is both the number of bytes copied and the distance between slots: with width 3 and map[1]
// = 2, block 1 goes to bytes 6 to 8. Slots that the map does not name keep their contents.
void PlaceLEDs(const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in, const uint8_t* map, int count, uint8_t* slots,
               size_t width) {
    for (int k = 0; k < count; ++k) memcpy(slots + map[k] * width, in.led[k].value, width);
}

namespace {

template <typename Image>
void ResetKeys(HI3531ASOC_MCU& mcu) {
    Image image;
    memset(image.KeyStatus, 0xFF, sizeof image.KeyStatus);
    SendField(mcu, image, image.KeyStatus);
}

// The null test comes before the announcement, so a board without this table logs no step for it.
void SetUp(Step step, const VolumeTableSetup& setup) {
    if (!setup.pointer) return;
    AnnounceStep(step);
    *setup.pointer = GetVolumeTable(setup.table);
}

// sizeof does not evaluate its operand, so the width comes from the type alone and no image has to
// exist.
template <typename Image>
constexpr size_t LEDWidth() {
    return sizeof(Image::LED[0]);
}

}  // namespace

template <typename Image>
void Run(HI3531ASOC_MCU& mcu, const StartUp& steps) {
    AnnounceStep(Step::ResetLEDs);
    // Goes through the package's own function, so a package decides itself how an LED is zeroed;
    // the result is ignored, like those of the other steps.
    for (int k = 0; k < steps.leds; ++k) steps.zeroLED(mcu, k);
    // The tables come before setVolume below, since SetCodecVolume refuses a null table.
    SetUp(Step::InitializeADCXMixerVolumeTable, steps.adcx);
    SetUp(Step::InitializeDACXMixerVolumeTable, steps.dacx);
    AnnounceStep(Step::ResetFPGAVolume);
    for (int channel = 0; channel < kFPGAChannels; ++channel) steps.setFPGAVolume(mcu, channel, 24);
    AnnounceStep(Step::ResetKeys);
    ResetKeys<Image>(mcu);
    AnnounceStep(Step::ResetCS42L51Volume);
    steps.setVolume(mcu, 0, 128);
    // Packages with an LED cache clear it last; for the others the pointer is null and the second
    // announcement is left out too.
    if (steps.clearLEDStates) {
        AnnounceStep(Step::ResetLEDs);
        steps.clearLEDStates();
    }
}

// Compares the two buffers in steps of one LED and sends nothing while they agree, so repeated
// calls without a change cause no write.
template <typename Image>
void IdleLEDs(const uint8_t* next, uint8_t* sent) {
    if (LEDStatesChanged(next, sent, sizeof(Image::LED), LEDWidth<Image>())) UpdateLEDs<Image>(next, sent);
}

// The image is never filled; it only supplies the size and the register offset of the LED block,
// and the bytes come from next.
template <typename Image>
void UpdateLEDs(const uint8_t* next, uint8_t* sent) {
    Image image;
    FlushLEDStates(next, sent, sizeof image.LED, FieldOffset(image, image.LED), "UpdateLEDStates");
}

template <typename Image>
bool CacheLED(uint8_t* next, const uint8_t* map, int index, const uint8_t* led) {
    // The remainder below is computed unsigned, so a negative index would turn into some
    // valid-looking slot instead of failing; it has to be refused first.
    if (!NotNegative(index, "index", "SetLED")) return false;
    const size_t width = LEDWidth<Image>();
    // The index wraps before the map is applied: with 8 slots, index 9 uses map[1]. Nothing is
    // sent here; the new bytes wait in next.
    memcpy(next + map[index % (sizeof(Image::LED) / width)] * width, led, width);
    return true;
}

template <typename Image>
void CacheBacklight(uint8_t* next, const uint8_t* map, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    const size_t width = LEDWidth<Image>();
    // The count comes from the register map, so map needs an entry for every LED slot of the
    // image.
    PlaceLEDs(in, map, static_cast<int>(sizeof(Image::LED) / width), next, width);
}

template <typename Image>
bool GetKeyStatus(HI3531ASOC_MCU& mcu, uint8_t* keys) {
    Image image;
    // Reads into the local image first, so the caller's keys stay as they were when the read
    // fails.
    if (!mcu.Read(kRegisterFile, FieldOffset(image, image.KeyStatus), image.KeyStatus, sizeof image.KeyStatus))
        return false;
    memcpy(keys, image.KeyStatus, sizeof image.KeyStatus);
    return true;
}

template <typename Image>
bool SetVideoInput(HI3531ASOC_MCU& mcu, int index, int source) {
    Image image;
    // The index is checked against the image's own slot count before it is used, so each register
    // map brings its own limit.
    if (!InField(index, CountOf(image.video), "index", __FUNCTION__)) return false;
    __log_print_debug("%s: index=%d, vidsrc=%d", __FUNCTION__, index, source);
    uint8_t& reg = image.video[index].source;
    reg = static_cast<uint8_t>(source);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

// slot is used as an index without a check; the caller has to pass one that the image's video
// array contains.
template <typename Image>
bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, int slot, const SET_VIDEO_PROC_AMP_IN& in) {
    Image image;
    auto& procAmp = image.video[slot].ProcAmp;
    memcpy(procAmp, in.value, sizeof procAmp);
    return WriteField(mcu, image, procAmp, __FUNCTION__);
}

template <typename Image>
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, const FPGASlotMap& map, int channel, int volume) {
    // The check must precede the map lookup, as the map has exactly kFPGAChannels entries.
    if (!InField(channel, kFPGAChannels, "channel", __FUNCTION__)) return false;
    Image image;
    const int slot = map[channel];
    __log_print_debug("FPGA_Volume[%d] = %d", slot, volume % 256);
    uint8_t& reg = image.FPGA_Volume[slot];
    // Keeps the low byte, so 300 is written as 44, the same number the line above logs.
    reg = static_cast<uint8_t>(volume);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

template <typename Image>
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, const FPGASlotMap& map, int channel, int* meter) {
    if (!InField(channel, kFPGAChannels, "channel", __FUNCTION__)) return false;
    Image image;
    const int slot = map[channel];
    // A reference to the whole pair, so that both meter bytes are fetched by one read; the
    // caller's meter is filled only after it succeeds.
    uint8_t(&bytes)[2] = image.FPGA_Volume_Detect[slot];
    if (!ReadField(mcu, image, bytes, __FUNCTION__)) return false;
    meter[0] = bytes[0];
    meter[1] = bytes[1];
    __log_print_debug("FPGA_Volume_Detect[%d] = (%d,%d)", slot, meter[0], meter[1]);
    return true;
}

template <typename Image>
bool SetAudioInput(HI3531ASOC_MCU& mcu, int value, const char* selection) {
    __log_print_debug("%s: %s[%d]=%d", __FUNCTION__, selection, 0, value);
    Image image;
    image.AudioInput = static_cast<uint8_t>(value);
    return SendField(mcu, image, image.AudioInput);
}

// Both refusals come before any register access. channel itself is not checked here and must be a
// valid index of the image's Volume array.
template <typename Image>
bool SetCodecVolume(HI3531ASOC_MCU& mcu, int channel, const unsigned char* table, int volume) {
    const char* where = "SetVolume";
    if (!NotNegative(volume, "volume", where)) return false;
    if (!table) {
        __log_print_error("%s(%d): unexpected value, volume table = NULL", where, __LINE__);
        return false;
    }
    Image image;
    // Brings the volume into 0 to 255 for the table lookup, so 300 uses entry 44. This holds only
    // because negative volumes were refused above.
    const int v = volume % 256;
    uint8_t& reg = image.Volume[channel];
    reg = table[v];
    __log_print_debug("SetVolume(%d) = %d (Volume=0x%X offset=%d)", channel, v, reg, FieldOffset(image, reg));
    return WriteField(mcu, image, reg, where);
}

template <typename Image>
bool SetNoiseGate(HI3531ASOC_MCU& mcu, int channel, int level, int mode) {
    Image image;
    // The limit is the length of the image's NoiseGate array, so it follows the register map.
    if (!InField(channel, CountOf(image.NoiseGate), "channel", __FUNCTION__)) return false;
    uint8_t& reg = image.NoiseGate[channel];
    reg = NoiseGateByte(level, mode);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

// The two register maps.
#define DUNE_FAMILY_MAP(Image)                                                                         \
    template bool GetKeyStatus<Image>(HI3531ASOC_MCU&, uint8_t*);                                      \
    template void Run<Image>(HI3531ASOC_MCU&, const StartUp&);                                         \
    template void IdleLEDs<Image>(const uint8_t*, uint8_t*);                                           \
    template void UpdateLEDs<Image>(const uint8_t*, uint8_t*);                                         \
    template bool CacheLED<Image>(uint8_t*, const uint8_t*, int, const uint8_t*);                      \
    template void CacheBacklight<Image>(uint8_t*, const uint8_t*,                                      \
                                        const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN&);            \
    template bool SetVideoInput<Image>(HI3531ASOC_MCU&, int, int);                                     \
    template bool SetVideoProcAmp<Image>(HI3531ASOC_MCU&, int, const SET_VIDEO_PROC_AMP_IN&);          \
    template bool SetFPGAVolume<Image>(HI3531ASOC_MCU&, const FPGASlotMap&, int, int);                 \
    template bool GetFPGAVolumeDetect<Image>(HI3531ASOC_MCU&, const FPGASlotMap&, int, int*);          \
    template bool SetAudioInput<Image>(HI3531ASOC_MCU&, int, const char*);                             \
    template bool SetCodecVolume<Image>(HI3531ASOC_MCU&, int, const unsigned char*, int);               \
    template bool SetNoiseGate<Image>(HI3531ASOC_MCU&, int, int, int);

// The template bodies are visible only in this source file, so other files can link just the
// instantiations made here. A further register map needs its own line, and its image must have all
// the fields these functions use.
DUNE_FAMILY_MAP(_wren1dune_v10_detail_::HISILICON_INTERFACE)
DUNE_FAMILY_MAP(_wren1pebble2_v10_detail_::HISILICON_INTERFACE)

}  // namespace _dune_family_
