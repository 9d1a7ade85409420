/*
 * Operates the MCU of a board family whose revisions differ only in the Revision record passed in:
 * input order, FPGA slots, volume tables, microphone support and kind of video output. Each setter
 * fills one field of a scratch register image and sends that field. Run loads the two codec volume
 * tables through pointers in the Revision and Stop clears them; in between, volume calls work, and
 * outside that span they are refused. Mixer slot 4 and codec channel 0 are tied together, so
 * changing that source's volume writes both places.
 */
#include "wren4koi_common.h"

#include <cstring>

#include "HI3531ASOC_MCU.h"
#include "ZzUtils.h"
#include "board_steps.h"
#include "register_file.h"
#include "register_values.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _wren4koi_common_ {

using namespace _board_detail_;

namespace {

const ResolutionRules kRules = {&kSizesR1, true, false};

// Mixer source k sits in slot kMixerSlot[k]; slot 4 also drives CS42L51 channel 0.
const uint8_t kMixerSlot[kMixerSources] = {1, 0, 3, 2, 4, 5, 6, 7};
const int kCodecSlot = 4;

// The MCU output lines that follow the output rate code: pin 0 always low,
// pin 1 high for codes 0 and 1 (above 30 frames per second).
const unsigned kRatePort = 0x91;

// Output modes by format; any other format is 1920x1080 progressive at 60 (code 0).
struct OutputMode {
    // A request has to match all four numbers to take the row's code.
    int width, height, fps, scantype;  // scantype 1: interlaced
    uint8_t code;
};
const OutputMode kOutputModes[] = {
    {1920, 1080, 50, 0, 1}, {1920, 1080, 30, 0, 2}, {1920, 1080, 25, 0, 3}, {640, 480, 60, 0, 4},
    {1280, 720, 60, 0, 5},  {1280, 720, 50, 0, 6},  {1920, 1080, 60, 1, 7}, {1920, 1080, 50, 1, 8},
};

// 1280x720 progressive at 50 gives code 6, while the same size at 30 matches no row and gives 0.
// 1920x1080 progressive at 60 has no row either, so asking for it also ends at the fallback and
// its log line.
uint8_t OutputModeCode(int width, int height, int fps, int scantype) {
    for (const OutputMode& m : kOutputModes)
        if (m.width == width && m.height == height && m.fps == fps && m.scantype == scantype) return m.code;
    __log_print_debug("default output 1080P60");
    return 0;
}

// The start-up output format, from the environment.
struct StartFormat {
    const char* name;
    int def;
};
// The order of the rows matters: ResetOutput passes the values by position as width, height, fps
// and scantype.
const StartFormat kStartFormat[] = {
    {"TARN_VO1_WIDTH", 1920}, {"TARN_VO1_HEIGHT", 1080}, {"TARN_VO1_FPS", 60}, {"TARN_VO1_SCANTYPE", 0}};

// Sent to the FPGA registers as it is, without a volume table.
const uint8_t kStartFPGAVolume = 23;

// The volume table of codec channel 0 or 1, null (and logged) before Run.
const unsigned char* CodecTable(const Revision& r, int channel, const char* where) {
    // Reads through the Revision's pointers at each call, so Run and Stop take effect at once. Any
    // channel but 0 gets table 1; callers reduce the channel beforehand.
    const unsigned char* table = channel == 0 ? *r.volumeTable0 : *r.volumeTable1;
    if (!table) __log_print_error("%s(%d): unexpected value, volume table = NULL", where, __LINE__);
    return table;
}

void ResetOutput(const Revision& r, HI3531ASOC_MCU& mcu) {
    // The two kinds of output share the VideoOutMode register but give its codes different
    // meanings, so a revision uses one or the other.
    if (r.output == VideoOutput::Rate) {
        __log_print_debug("Reset SDI Output");
        SetSDIVOFPS(mcu, 60);
        return;
    }
    __log_print_debug("Reset Video Output Mode");
    int format[4];
    for (int k = 0; k < 4; ++k) format[k] = ZzUtils::GetEnvDecimal(kStartFormat[k].name, kStartFormat[k].def);
    // The defaults amount to 1920x1080 progressive at 60, which is code 0.
    SetVideoOutMode(mcu, format[0], format[1], format[2], format[3]);
}

}  // namespace

void ParseMCUResolution(int, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
}

// Returns nothing, so a bad index or a failed write shows only in the log. The values are logged
// before the index is checked, and therefore for a refused index too.
void SetLED(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_LED_VALUE& value) {
    const uint8_t* v = value.value;
    __log_print_debug("LED[%d] = [%d,%d,%d,%d]", value.index, v[0], v[1], v[2], v[3]);
    if (!InField(value.index, kLEDs, "index", __FUNCTION__)) return;
    HISILICON_INTERFACE image;
    memcpy(image.led[value.index], v, sizeof image.led[value.index]);
    WriteField(mcu, image, image.led[value.index], __FUNCTION__);
}

// Same slot write as above, but it reports its result and logs no values.
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led) {
    if (!InField(index, kLEDs, "index", __FUNCTION__)) return false;
    HISILICON_INTERFACE image;
    memcpy(image.led[index], led.value, sizeof image.led[index]);
    return SendField(mcu, image, image.led[index]);
}

bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in) {
    HISILICON_INTERFACE image;
    // Input wraps at four, so 6 addresses slot 2; the slot's source byte is not part of the write.
    auto& procAmp = image.videosource[in.input & 3].ProcAmp;
    memcpy(procAmp, in.value, sizeof procAmp);
    return WriteField(mcu, image, procAmp, __FUNCTION__);
}

bool GetFPGADetectInterval(HI3531ASOC_MCU& mcu, int* interval) {
    HISILICON_INTERFACE image;
    uint8_t& reg = image.FPGA_Detect_Interval;
    // On failure the caller's interval is left as it was.
    if (!ReadField(mcu, image, reg, __FUNCTION__)) return false;
    __log_print_debug("FPGA_Detect_Interval = %d", reg);
    *interval = reg;
    return true;
}

bool SetFPGADetectInterval(HI3531ASOC_MCU& mcu, int interval) {
    HISILICON_INTERFACE image;
    // Only the low eight bits reach the register: 256 would be sent as 0.
    image.FPGA_Detect_Interval = static_cast<uint8_t>(interval);
    return WriteField(mcu, image, image.FPGA_Detect_Interval, __FUNCTION__);
}

bool SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps) {
    HISILICON_INTERFACE image;
    image.VideoOutMode = SDIVOFPSByte(SDIRate::FourStep, fps);
    // The output lines change only after the register has been written, so a failed write leaves
    // them at the previous rate.
    if (!WriteField(mcu, image, image.VideoOutMode, __FUNCTION__)) return false;
    mcu.GPIOOutput(kRatePort, 0, 0);
    mcu.GPIOOutput(kRatePort, 1, image.VideoOutMode <= 1 ? 1 : 0);
    return true;
}

// Writes the register alone; unlike SetSDIVOFPS it does not touch the rate lines.
bool SetVideoOutMode(HI3531ASOC_MCU& mcu, int width, int height, int fps, int scantype) {
    __log_print_debug("HDMI/SDI VO1 w = %u, h = %u, fps = %u, scantype = %u", width, height, fps, scantype);
    HISILICON_INTERFACE image;
    image.VideoOutMode = OutputModeCode(width, height, fps, scantype);
    return WriteField(mcu, image, image.VideoOutMode, __FUNCTION__);
}

// Failed steps do not stop the sequence, as their results are not examined. The order matters
// where noted below.
void Run(const Revision& r, HI3531ASOC_MCU& mcu) {
    SetHDCPSwitch(mcu, __FUNCTION__);
    AnnounceStep(Step::ResetLED);
    for (int i = 0; i < kLEDs; ++i) SetLED(mcu, TARN_PROPERTY_LED_VALUE{i, {0, 0, 0, 0}});
    AnnounceStep(Step::ResetVideoProcAmp);
    for (int i = 0; i < 4; ++i) SetVideoProcAmp(mcu, SET_VIDEO_PROC_AMP_IN{i, {0x80, 0x80, 0x80, 0x80}});
    __log_print_debug("Reset Audio Mixer Mask...");
    HISILICON_INTERFACE image;
    image.AudioMixer = 0xFF;
    WriteField(mcu, image, image.AudioMixer, __FUNCTION__);
    // The tables must be in place before the mixer and codec volumes are set, because both setters
    // refuse to write while theirs is null.
    AnnounceStep(Step::InitializeADCXMixerVolumeTable);
    *r.volumeTable0 = GetVolumeTable(r.table0);
    *r.volumeTable1 = GetVolumeTable(VolumeTable::C);
    if (r.startFPGAVolume) {
        __log_print_debug("FPGA init");
        for (int c = 0; c < kFPGAChannels; ++c) SetFPGAVolume(r, mcu, c, kStartFPGAVolume);
    }
    AnnounceStep(Step::ResetAudioMixerSourceVolume);
    TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE volumes = {};
    memset(volumes.volume, 128, kMixerSources);
    // This also sets codec channel 0, from volume 128. The loop that follows writes that channel
    // again, so its register ends at the start-up volume.
    SetAudioMixerSourceVolume(r, mcu, volumes);
    AnnounceStep(Step::ResetCS42L51Volume);
    for (int channel = 0; channel < kCodecChannels; ++channel)
        SetVolume(r, mcu, SET_VOLUME_IN{channel, static_cast<uint8_t>(CS42L51StartVolume(channel))});
    ResetOutput(r, mcu);
}

// Writes no register; it only makes the volume setters refuse until the next Run.
void Stop(const Revision& r) {
    *r.volumeTable0 = nullptr;
    *r.volumeTable1 = nullptr;
}

bool OnGetAllFormats(const Revision& r, HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    // Built per call because the record behind each input depends on the revision. The layout
    // points at this local array, so neither may outlive the call.
    const InputSource inputs[] = {
        {r.inputRecords[0], kHDMI}, {r.inputRecords[1], kHDMI}, {r.inputRecords[2], kHDMI}, {r.inputRecords[3], kHDMI}};
    const FormatLayout layout = {4, inputs, 4, false};
    HISILICON_INTERFACE image;
    return GetAllFormats(mcu, formats, layout, image.resolution, ParseMCUResolution, __FUNCTION__);
}

bool SetVolume(const Revision& r, HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) {
    // A remainder of a negative number would be negative and index before the array, so the sign
    // is tested first.
    if (!NotNegative(in.channel, "channel", __FUNCTION__)) return false;
    const int channel = in.channel % kCodecChannels;
    const unsigned char* table = CodecTable(r, channel, __FUNCTION__);
    if (!table) return false;
    HISILICON_INTERFACE image;
    uint8_t& reg = image.Volume[channel];
    // Looks the volume up: the register gets the table's byte, and the plain volume appears only
    // in the log.
    reg = table[in.volume];
    __log_print_debug("SetVolume(%d) = %d (Volume=0x%X offset=%d)", channel, in.volume, reg, FieldOffset(image, reg));
    return WriteField(mcu, image, reg, __FUNCTION__);
}

bool SetAudioMixerSourceVolume(const Revision& r, HI3531ASOC_MCU& mcu, int source, int volume) {
    // Source wraps at eight, then neighbours swap: 0 goes to slot 1, 1 to slot 0, 2 to slot 3, and
    // 4 to 7 stay put.
    const int slot = kMixerSlot[source & 7];
    // The codec slot is refused before Run as a whole, not after its register is written.
    if (slot == kCodecSlot && !CodecTable(r, 0, __FUNCTION__)) return false;
    HISILICON_INTERFACE image;
    uint8_t& reg = image.AudioMixerVolume[slot];
    reg = static_cast<uint8_t>(volume);
    if (!WriteField(mcu, image, reg, __FUNCTION__)) return false;
    if (slot != kCodecSlot) return true;
    // Setting source 4 to 200 therefore writes mixer slot 4 and then table0[200] to codec channel
    // 0. The result is true only if both writes succeed.
    return SetVolume(r, mcu, SET_VOLUME_IN{0, reg});
}

// Needs table 0 in all cases, since the block includes the codec slot; without it nothing is
// written.
bool SetAudioMixerSourceVolume(const Revision& r, HI3531ASOC_MCU& mcu,
                               const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in) {
    const unsigned char* table0 = CodecTable(r, 0, __FUNCTION__);
    if (!table0) return false;
    HISILICON_INTERFACE image;
    uint8_t* slots = image.AudioMixerVolume;
    for (int k = 0; k < kMixerSources; ++k) slots[kMixerSlot[k]] = in.volume[k];
    // The slot's volume is replaced in place by its table byte, so the SetVolume call below has to
    // take the plain volume from the input again.
    slots[kCodecSlot] = table0[slots[kCodecSlot]];
    __log_print_debug("Write AudioMixerVolume = [ %d %d %d %d %d %d %d %d ] offset=%d size=%d", slots[0], slots[1],
                      slots[2], slots[3], slots[4], slots[5], slots[6], slots[7],
                      FieldOffset(image, image.AudioMixerVolume), kMixerSources);
    if (!WriteField(mcu, image, image.AudioMixerVolume, __FUNCTION__)) return false;
    // Uses the slot map backwards, to find the source that sits in the codec slot. That works
    // because the map is its own inverse; a new order without this property would need a separate
    // lookup.
    return SetVolume(r, mcu, SET_VOLUME_IN{0, in.volume[kMixerSlot[kCodecSlot]]});
}

bool SetMICInput(const Revision& r, HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in) {
    // Revisions without microphone inputs are refused before the channel is looked at or the MCU
    // is reached.
    if (!r.micInput) {
        __log_print_error("%s(%d): NOT SUPPORTED", __FUNCTION__, __LINE__);
        return false;
    }
    if (!NotNegative(in.channel, "channel", __FUNCTION__)) return false;
    const int slot = in.channel % kMICInputs;
    __log_print_debug("SetMICInput(%d) = %d", slot, in.value);
    HISILICON_INTERFACE image;
    image.MICInput[slot] = in.value;
    return WriteField(mcu, image, image.MICInput[slot], __FUNCTION__);
}

bool SetFPGAVolume(const Revision& r, HI3531ASOC_MCU& mcu, int channel, int volume) {
    if (!NotNegative(channel, "channel", __FUNCTION__)) return false;
    // Channels past the end wrap round, and fpgaSlot then gives the revision's register for the
    // channel. Of the volume, the low eight bits are sent: 300 goes out as 44.
    const int c = channel % kFPGAChannels;
    __log_print_debug("FPGA_Volume[%d] = %d", c, volume % 256);
    HISILICON_INTERFACE image;
    uint8_t& reg = image.FPGA_Volume[r.fpgaSlot[c]];
    reg = static_cast<uint8_t>(volume);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

bool GetFPGAVolumeDetect(const Revision& r, HI3531ASOC_MCU& mcu, int channel, int* out) {
    if (!NotNegative(channel, "channel", __FUNCTION__)) return false;
    // Same channel mapping as in SetFPGAVolume, so one channel number means the same slot for the
    // volume and for its meter.
    const int slot = r.fpgaSlot[channel % kFPGAChannels];
    HISILICON_INTERFACE image;
    // A reference to the array keeps its size of two bytes in the type; a plain pointer would lose
    // it for ReadField.
    uint8_t(&meter)[2] = image.FPGA_Volume_Detect[slot];
    if (!ReadField(mcu, image, meter, __FUNCTION__)) return false;
    // The caller must provide room for two ints; they are left untouched when the read fails.
    out[0] = meter[0];
    out[1] = meter[1];
    __log_print_debug("FPGA_Volume_Detect[%d] = (%d,%d)", slot, out[0], out[1]);
    return true;
}

}  // namespace _wren4koi_common_
