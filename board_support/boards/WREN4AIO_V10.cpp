/*
 * Runs a board with eight inputs, audio paths and button LEDs through its MCU's register file. An
 * operation typically declares a local HISILICON_INTERFACE as an image of the registers, fills or
 * reads one field, and passes that field by reference so that its position gives the register
 * number. LEDs take another path: SetLEDStatus changes a wanted-state cache, and Idle or
 * UpdateLEDStates sends it later. Run must come before SetVolume, because it loads the volume
 * table; Stop drops the table, and SetVolume then refuses until the next Run.
 */
#include "WREN4AIO_V10.h"

#include <cstddef>
#include <cstring>

#include "HI3531ASOC_MCU.h"
#include "TARNBoardInfo.h"
#include "board_codes.h"
#include "board_steps.h"
#include "led_cache.h"
#include "led_slots.h"
#include "register_file.h"
#include "register_values.h"
#include "volume_tables.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _wren4aio_v10_detail_ {

using namespace _board_detail_;

// 104 bytes are 13 LED slots of 8 bytes each, laid out exactly like the led field.
uint8_t s_NextLEDStates[104] = {};
uint8_t s_LEDStates[104] = {};
const unsigned char* g_CS42L51VolumeTable0 = nullptr;

namespace {

// Inputs 0-3 are SDI from records 4-7, inputs 4-7 HDMI from records 0-3.
const InputSource kInputs[] = {{4, kSDI}, {5, kSDI}, {6, kSDI}, {7, kSDI},
                               {0, kHDMI}, {1, kHDMI}, {2, kHDMI}, {3, kHDMI}};
const FormatLayout kFormats = {8, kInputs, 8, false};
const ResolutionRules kRules = {&kSizesR1, true, false};

const int kVideoBlocks = 4;
const int kCodecChannels = 5;
const int kMixerSources = 4;
const int kFPGAChannels = 9;
const int kAudioInputs = 4;

// The cache lies outside any register image, so its place in the register file, 68, has to be
// given to the flush separately.
const int kLEDOffset = offsetof(HISILICON_INTERFACE, led);
const size_t kLEDWidth = sizeof HISILICON_INTERFACE::led[0];
// SetLEDStatus copies the whole led field by the cache's size, so a difference would overrun one
// of them or leave slots out.
static_assert(sizeof s_NextLEDStates == sizeof HISILICON_INTERFACE::led, "the cache is the LED block");

// With the WREN4SHOAL_V20 sub-board, channels trade places in pairs within
// their block; the last of an odd-sized block keeps its place.
int SubBoardChannel(int channel, int count) {
    if (TARN_SUBBOARD_TYPE != subboards::WREN4SHOAL_V20) return channel;
    // Flipping the lowest bit pairs 0 with 1 and 2 with 3. Of five codec channels, 4 would pair
    // with 5, which does not exist, so it stays 4; of nine FPGA channels, 8 stays for the same
    // reason.
    const int partner = channel ^ 1;
    return partner < count ? partner : channel;
}

void LogMixerVolumes(const char* what, const HISILICON_INTERFACE& image, bool transfer) {
    // Starts from the whole image, not from the four-byte array, because the log goes on past it:
    // v[4] to v[7] are registers 182 to 185, that is AudioMixer, reserved and the first two FPGA
    // volumes.
    const uint8_t* v = reinterpret_cast<const uint8_t*>(&image) + FieldOffset(image, image.AudioMixerVolume);
    if (transfer)
        __log_print_debug("%s AudioMixerVolume = [ %d %d %d %d %d %d %d %d ] offset=%d size=%d", what, v[0], v[1],
                          v[2], v[3], v[4], v[5], v[6], v[7], FieldOffset(image, image.AudioMixerVolume),
                          static_cast<int>(sizeof image.AudioMixerVolume));
    else
        __log_print_debug("%s AudioMixerVolume = [ %d %d %d %d %d %d %d %d ]", what, v[0], v[1], v[2], v[3], v[4],
                          v[5], v[6], v[7]);
}

}  // namespace

// Puts the board in a known state step by step. Results are not checked, so one failed write does
// not keep the later steps from running.
void Run(HI3531ASOC_MCU& mcu) {
    __log_print_debug("WREN4AIO_V10 %s...", "Run");
    for (int block = 0; block < kVideoBlocks; ++block) SetVideoInput(mcu, block, 0);
    __log_print_debug("Reset Audio Mixer Source Volume.");
    for (int source = 0; source < kMixerSources; ++source) SetAudioMixerSourceVolume(mcu, source, 128);
    AnnounceStep(Step::ResetFPGAVolume);
    for (int channel = 0; channel < kFPGAChannels; ++channel) SetFPGAVolume(mcu, channel, 24);
    __log_print_debug("Allocate CS42L51 Mixer Volume Table.");
    // Has to precede the codec loop below, since SetVolume fails while the pointer is null.
    g_CS42L51VolumeTable0 = GetVolumeTable(VolumeTable::A);
    __log_print_debug("Reset CS42L51 Volume.");
    // Here 128 is an index into the table, whereas the mixer's 128 and the FPGA's 24 above are
    // written as they are.
    for (int channel = 0; channel < kCodecChannels; ++channel) SetVolume(mcu, channel, 128);
    AnnounceStep(Step::ResetLEDs);
    memset(s_NextLEDStates, 0, sizeof s_NextLEDStates);
    // Called directly because Idle acts only on a difference: at first start both arrays are zero,
    // so it would skip the update and LEDs still lit on the board could stay lit.
    UpdateLEDStates();
}

void Stop() {
    __log_print_debug("WREN4AIO_V10 %s...", "Stop");
    __log_print_debug("Free CS42L51 Mixer Volume Table.");
    // Only the pointer is dropped; nothing is released here.
    g_CS42L51VolumeTable0 = nullptr;
}

void Idle() {
    if (LEDStatesChanged(s_NextLEDStates, s_LEDStates, sizeof s_NextLEDStates, kLEDWidth))
        UpdateLEDStates();
}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    HISILICON_INTERFACE image;
    return GetAllFormats(mcu, formats, kFormats, image.resolution, ParseMCUResolution, __FUNCTION__);
}

void ParseMCUResolution(int, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
}

bool SetLEDStatus(HI3531ASOC_MCU&, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    HISILICON_INTERFACE image;
    // Arranges the buttons into MCU slot order in a scratch image, whose LED block then replaces
    // the entire wanted state. No register is written here, so true only means cached.
    ArrangeLEDs(in, image.led);
    memcpy(s_NextLEDStates, image.led, sizeof s_NextLEDStates);
    return true;
}

void UpdateLEDStates() {
    FlushLEDStates(s_NextLEDStates, s_LEDStates, sizeof s_NextLEDStates, kLEDOffset, __FUNCTION__);
}

bool SetVideoInput(HI3531ASOC_MCU& mcu, int index, int vidsrc) {
    __log_print_debug("%s: index=%d, vidsrc=%d", __FUNCTION__, index, vidsrc);
    // An index out of range is refused here, not wrapped as in the audio setters. Blocks are five
    // bytes apart from register 48, so index 2 writes register 58.
    if (!InField(index, kVideoBlocks, "index", __FUNCTION__)) return false;
    HISILICON_INTERFACE image;
    uint8_t& source = image.videosource[index].source;
    source = static_cast<uint8_t>(vidsrc);
    return WriteField(mcu, image, source, __FUNCTION__);
}

bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in) {
    HISILICON_INTERFACE image;
    // Input 5 selects block 1, whose four ProcAmp bytes follow its source byte at registers 54 to
    // 57.
    auto& procAmp = image.videosource[in.input & 3].ProcAmp;
    memcpy(procAmp, in.value, sizeof procAmp);
    return WriteField(mcu, image, procAmp, __FUNCTION__);
}

bool SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps) {
    HISILICON_INTERFACE image;
    image.SDIVOFPS = SDIVOFPSByte(SDIRate::LowRate, fps);
    return WriteField(mcu, image, image.SDIVOFPS, __FUNCTION__);
}

bool SetAudioMixerMask(HI3531ASOC_MCU& mcu, int mask) {
    HISILICON_INTERFACE image;
    // Only the low eight bits of the mask reach the register.
    image.AudioMixer = static_cast<uint8_t>(mask);
    return WriteField(mcu, image, image.AudioMixer, __FUNCTION__);
}

bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume) {
    if (!NotNegative(source, "source", __FUNCTION__)) return false;
    // Source 5 wraps to slot 1, register 179.
    const int slot = source % kMixerSources;
    HISILICON_INTERFACE image;
    uint8_t& reg = image.AudioMixerVolume[slot];
    reg = static_cast<uint8_t>(volume);
    __log_print_debug("%s(%d, %d)", __FUNCTION__, slot, reg);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

// The log shows the four volumes and the four registers after them, which
// the image holds as 0.
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& v) {
    HISILICON_INTERFACE image = {};
    memcpy(image.AudioMixerVolume, v.volume, sizeof image.AudioMixerVolume);
    LogMixerVolumes("Write", image, true);
    if (!WriteField(mcu, image, image.AudioMixerVolume, __FUNCTION__)) return false;
    // Cleared so that the second log line cannot show the values just written as if they had been
    // read back. The read's result does not affect the return value, as the write has already
    // succeeded.
    image = HISILICON_INTERFACE();
    ReadField(mcu, image, image.AudioMixerVolume, __FUNCTION__);  // shown only
    LogMixerVolumes("Read", image, false);
    return true;
}

// Volumes outside the table's 256 entries are refused.
bool SetVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    if (!NotNegative(channel, "channel", __FUNCTION__) || !InField(volume, 256, "volume", __FUNCTION__))
        return false;
    if (!g_CS42L51VolumeTable0) {
        __log_print_error("%s(%d): unexpected value, volume table = NULL", __FUNCTION__, __LINE__);
        return false;
    }
    // The channel is reduced first and swapped second, so the partner is always within the five
    // registers. Channel 5 becomes 0 and, with the sub-board, 1, which is register 173.
    const int c = SubBoardChannel(channel % kCodecChannels, kCodecChannels);
    HISILICON_INTERFACE image;
    uint8_t& reg = image.Volume[c];
    reg = g_CS42L51VolumeTable0[volume];
    __log_print_debug("%s(%d, %d)", __FUNCTION__, c, reg);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    if (!NotNegative(channel, "channel", __FUNCTION__)) return false;
    const int c = channel % kFPGAChannels;
    // Volumes wrap instead of being refused: 300 becomes 44. A negative one keeps its sign in the
    // log, and the cast below turns -1 into 255.
    const int value = volume % 256;
    __log_print_debug("FPGA_Volume[%d] = %d", c, value);
    HISILICON_INTERFACE image;
    // The log above names the channel before the swap. With the sub-board, channel 10 is logged as
    // 1 and written to entry 0, register 184.
    uint8_t& reg = image.FPGA_Volume[SubBoardChannel(c, kFPGAChannels)];
    reg = static_cast<uint8_t>(value);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out) {
    if (!NotNegative(channel, "channel", __FUNCTION__)) return false;
    const int slot = channel % kFPGAChannels;
    HISILICON_INTERFACE image;
    // Refers to the channel's two meter bytes as one field; slot 1 starts at register 195. The
    // caller's out needs room for two ints and is left alone if the read fails.
    uint8_t(&meter)[2] = image.FPGA_Volume_Detect[slot];
    if (!ReadField(mcu, image, meter, __FUNCTION__)) return false;
    out[0] = meter[0];
    out[1] = meter[1];
    __log_print_debug("FPGA_Volume_Detect[%d] = (%d,%d)", slot, out[0], out[1]);
    return true;
}

bool SetAudioInput(HI3531ASOC_MCU& mcu, int index, int value) {
    if (!NotNegative(index, "index", __FUNCTION__)) return false;
    // Index 6 wraps to selector 2, register 213.
    const int slot = index % kAudioInputs;
    __log_print_debug("SelAudioInput[%d] = %d", slot, value);
    HISILICON_INTERFACE image;
    uint8_t& reg = image.AudioInput[slot];
    reg = static_cast<uint8_t>(value);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

}  // namespace _wren4aio_v10_detail_
