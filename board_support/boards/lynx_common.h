// What the five-input LYNX and OTTER boards share. Each board is data: its
// register-file layout, the video-source slot whose source decides input 4's
// width, and the namespace globals its operations keep their state in; the
// operations here serve every board from that data, and each package names
// them as its own (LYNX.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "gpio_helpers.h"
#include "mcu_resolution.h"

class HI3531ASOC_MCU;

namespace _lynx_common_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_VIDEO_INPUT_IN;
using _board_detail_::SET_VIDEO_PROC_AMP_IN;
using _board_detail_::SET_VOLUME_IN;
typedef _board_detail_::LED<5> LED;

// One field of a register-file layout (device 0x64).
struct Field {
    const char* name;  // as the layout log names it
    uint8_t offset;
    uint8_t size;
};

// The fields every layout begins with, in this order.
enum FieldIndex { kResolution, kVideoSource, kLed, kKeyStatus, kVolume };

struct Layout {
    const Field* fields;  // in register order, as the layout log lists them
    int count;
    int fpgaVolume;  // index of FPGA_Volume in fields; -1: none
};

// Register files of the LYNX40, LYNX45 and OTTER50 boards.
extern const Layout kLynx40Layout;
extern const Layout kLynx45Layout;
extern const Layout kOtter50Layout;

// A board: its data and the globals of its package.
struct Board {
    const Layout* layout;
    const char* runName;   // LYNX45 and OTTER50: their Run and Stop lines name the board
    const char* stopName;  // null on LYNX40
    int trackedSlot;       // SetVideoInput's slot whose source g_vidsrc0 keeps
    bool logVideoInput;    // SetVideoInput logs the source it sets
    bool zeroFill;         // new format records start all zero instead of the default
    size_t ledStates;      // bytes of each LED state array; 0 where there is none

    int& vidsrc0;                         // g_vidsrc0
    const unsigned char*& volumeTable;    // g_ADCXMixerVolumeTable0
    uint8_t* nextLEDStates;               // s_NextLEDStates, or null
    uint8_t* LEDStates;                   // s_LEDStates, or null
    _helper_detail_::GPIO** sataLed;      // g_led (LYNX40), or null
    _helper_detail_::GPIO** sataLock;     // g_lock (LYNX40), or null
};

// Start-up and shut-down of the LYNX40 boards (HDCP off, LED block off, SATA
// LED and lock pins) and of the LYNX45 and OTTER50 boards (LED states zero).
void RunLynx40(HI3531ASOC_MCU& mcu, const Board& board);
void StopLynx40(const Board& board);
void RunCached(HI3531ASOC_MCU& mcu, const Board& board);
void StopCached(const Board& board);
// LYNX45 and OTTER50: logs the LED states that differ from those sent; sends nothing.
void Idle(const Board& board);

// Inputs 0 to 3 HDMI from records 3 to 0, input 4 SDI from record 4.
bool ReadFormats(HI3531ASOC_MCU& mcu, const Board& board, std::vector<TARNInputFormat>& formats,
                 _board_detail_::ResolutionParser parse);
// Size list R4; input 4 reads a width of 1440 as 720 while the tracked
// slot's source is 1, and a 1440 x 240 interlaced record at fps x 1000/1001.
void ParseMCUResolution(const Board& board, int input, const RESOLUTION& record, TARNInputFormat& format);

bool SetVideoInput(HI3531ASOC_MCU& mcu, const Board& board, const SET_VIDEO_INPUT_IN& in);  // input 0-3
bool SetVolume(HI3531ASOC_MCU& mcu, const Board& board, const SET_VOLUME_IN& in);           // channel in Volume
bool SetLED(HI3531ASOC_MCU& mcu, const Board& board, int index, const LED& led);           // the slot as it is
bool GetKeyStatus(HI3531ASOC_MCU& mcu, const Board& board, unsigned char* keys);            // 8 bytes
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, const Board& board, int channel, int volume);        // channel 0-3

// The same on every layout: input & 3's four ProcAmp bytes.
bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in);
// LYNX40's five LEDs, the property's records in MCU slot order.
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_LED_IN& in);

}  // namespace _lynx_common_
