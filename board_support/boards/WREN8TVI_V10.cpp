#include "WREN8TVI_V10.h"

#include <cerrno>
#include <fcntl.h>

#include "ZzUtils.h"
#include "platform.h"
#include "register_file.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _wren8tvi_v10_detail_ {

// -1 rather than 0 before Start: a request then fails instead of reaching
// standard input.
int fd_tp2802 = -1;
int chip_base = 0;
tp2802::video_mode_record video_modes[8] = {};

namespace {

const int kDriverChips = 4;  // every chip the driver can serve; Start clears them all
const int kBoardChips = 2;   // chip_base and chip_base + 1
const int kChannels = 4;
const int kInputs = 8;
const uint8_t kNoMode = 7;
const int kDebugRegister = 2;

const int32_t kTVI = 100;  // nVideoInput of a TVI input

// The detected formats, by the low three bits of the mode; 6 and 7 mean no signal.
struct Mode {
    uint32_t width, height;
    double rate;
};
const Mode kModes[6] = {{1280, 720, 60.0}, {1280, 720, 50.0}, {1920, 1080, 30.0},
                        {1920, 1080, 25.0}, {1280, 720, 30.0}, {1280, 720, 25.0}};

// The decoder registers that Start writes, in order, with the clearing and the setting value.
const int kStartRegisters[2] = {0x4D, 0x4E};
const int kCleared = 0x00;
const int kSet = 0x0F;

bool Request(unsigned long request, void* record, const char* name, const char* where) {
    if (platform::dev_ioctl(fd_tp2802, request, record) == 0) return true;
    __log_print_error("%s(%d): ioctl(%s) failed, err=%d", where, __LINE__, name, errno);
    return false;
}

void WriteStartRegisters(int chip, int channel, int value) {
    for (int reg : kStartRegisters) WriteReg(chip, channel, reg, value);
}

// The input's format from its detected mode, pushing a changed mode to the
// driver first; the cache is updated before the push, so a failed push is
// not repeated while the mode stays.
void ReadMode(int input, TARNInputFormat& format, const char* where) {
    tp2802::video_mode_record& cached = video_modes[input];
    tp2802::video_mode_record detected = {cached.chip, cached.channel, kNoMode, 0};
    // A failed query tells nothing: the input counts as without signal and the driver is left as it is.
    if (!Request(tp2802::GET_VIDEO_MODE, &detected, "TP2802_GET_VIDEO_MODE", where)) {
        format.Reset();
        return;
    }
    const uint8_t mode = detected.mode & 7;
    if (mode != cached.mode) {
        cached.mode = mode;
        DumpDebugRegisters();
        __log_print_debug("TP2802_SET_VIDEO_MODE, chip=%d, ch=%d, mode=%d", cached.chip, cached.channel, cached.mode);
        tp2802::video_mode_record pushed = cached;
        Request(tp2802::SET_VIDEO_MODE, &pushed, "TP2802_SET_VIDEO_MODE", where);
        DumpDebugRegisters();
    }
    if (mode >= sizeof kModes / sizeof kModes[0]) {
        format.Reset();
        return;
    }
    format.bInterlaced = 0;
    format.nWidth = kModes[mode].width;
    format.nHeight = kModes[mode].height;
    format.dFrameRate = kModes[mode].rate;
    format.nExtraFlag = 0;
    format.nChannels = 2;
    format.nBitsPerSample = 16;
    format.nSampleRate = 48000;
}

}  // namespace

void Start() {
    chip_base = ZzUtils::GetEnvIntValue("TARN_WREN8TVI_CHIP_BASE", 0);
    // Both of the board's chips must be chips of the driver; any other base is refused for the default.
    if (!_board_detail_::InField(chip_base, kDriverChips - kBoardChips + 1, "TARN_WREN8TVI_CHIP_BASE", __FUNCTION__))
        chip_base = 0;
    __log_print_debug("TARN_WREN8TVI_CHIP_BASE = %d", chip_base);
    fd_tp2802 = platform::dev_open(tp2802::kDevice, O_RDWR);
    if (fd_tp2802 < 0)
        __log_print_error("%s(%d): open \"%s\" failed, err=%d", __FUNCTION__, __LINE__, tp2802::kDevice, errno);
    for (int chip = 0; chip < kDriverChips; ++chip)
        for (int channel = 0; channel < kChannels; ++channel) WriteStartRegisters(chip, channel, kCleared);
    for (int k = 0; k < kBoardChips; ++k)
        for (int channel = 0; channel < kChannels; ++channel) {
            const int chip = chip_base + k;
            WriteStartRegisters(chip, channel, kSet);
            video_modes[k * kChannels + channel] = {static_cast<uint8_t>(chip), static_cast<uint8_t>(channel),
                                                    kNoMode, 0};
        }
}

void Stop() {
    if (fd_tp2802 >= 0) platform::dev_close(fd_tp2802);
    fd_tp2802 = -1;
}

bool OnGetAllFormats(std::vector<TARNInputFormat>& formats) {
    formats.resize(kInputs, TARNInputFormat::GetDefault());
    for (int i = 0; i < kInputs; ++i) {
        TARNInputFormat& format = formats[i];
        format.nVideoInput = kTVI;
        format.nAudioInput = 1;
        tp2802::video_loss_record loss = {static_cast<uint8_t>(chip_base + i / kChannels),
                                          static_cast<uint8_t>(i % kChannels), 0};
        // A failed query tells nothing either: the input counts as without signal.
        if (!Request(tp2802::GET_VIDEO_LOSS, &loss, "TP2802_GET_VIDEO_LOSS", __FUNCTION__) || loss.lost) {
            format.Reset();
            continue;
        }
        ReadMode(i, format, __FUNCTION__);
    }
    return true;
}

bool WriteReg(int chip, int channel, int reg, int value) {
    tp2802::register_record record = {static_cast<uint8_t>(chip), static_cast<uint8_t>(channel), {0, 0},
                                      static_cast<uint32_t>(reg), static_cast<uint32_t>(value)};
    return Request(tp2802::WRITE_REG, &record, "TP2802_WRITE_REG", __FUNCTION__);
}

bool ReadReg(int chip, int channel, int reg, int* value) {
    tp2802::register_record record = {static_cast<uint8_t>(chip), static_cast<uint8_t>(channel), {0, 0},
                                      static_cast<uint32_t>(reg), 0};
    if (!Request(tp2802::READ_REG, &record, "TP2802_READ_REG", __FUNCTION__)) return false;
    *value = static_cast<int>(record.value);
    return true;
}

void DumpDebugRegisters() {
    for (int k = 0; k < kBoardChips; ++k)
        for (int channel = 0; channel < kChannels; ++channel) {
            const int chip = chip_base + k;
            int first = 0, second = 0;
            ReadReg(chip, channel, kDebugRegister, &first);
            ReadReg(chip, channel, kDebugRegister, &second);
            __log_print_debug("[%d,%d] = 0x%X, 0x%X", chip, channel, first, second);
        }
}

}  // namespace _wren8tvi_v10_detail_
