// What the two-input boards with keys and an FPGA audio path (WREN1DUNE,
// WREN2MINI and WREN1PEBBLE2) share: input 0 HDMI from record 0, input 1 SDI
// from record 1, the key bytes at 12, the video slots from 20 and an FPGA
// volume and meter per FPGA slot. The operations that differ only by the
// board's register map take the map's image type; each package names them
// as its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "mcu_resolution.h"
#include "volume_tables.h"

class HI3531ASOC_MCU;

namespace _dune_family_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_VIDEO_PROC_AMP_IN;

// One input's video slot.
struct VIDEO_SLOT {
    uint8_t source;
    uint8_t ProcAmp[4];  // in the order of SET_VIDEO_PROC_AMP_IN
};
static_assert(sizeof(VIDEO_SLOT) == 5, "u8 source, u8[4] ProcAmp");

const int kFPGAChannels = 9;
// FPGA channel c sits in FPGA slot map[c].
typedef uint8_t FPGASlotMap[kFPGAChannels];

// Both inputs from the two resolution records (size list R3, no status flag).
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);

// Backlight block k, its first width bytes, to LED slot map[k] for k < count.
void PlaceLEDs(const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in, const uint8_t* map, int count, uint8_t* slots,
               size_t width);

// A volume table that Run sets up: *pointer = the table.
struct VolumeTableSetup {
    const unsigned char** pointer;  // null: none
    _board_detail_::VolumeTable table;
};

// A package's start-up, in this order: "Reset LEDs" (each LED through its
// SetLED with zero bytes), the volume tables, "Reset FPGA Volume" (every
// channel 24), "Reset Keys" (every key byte 0xFF, result ignored), "Reset
// CS42L51 Volume" (channel 0 at 128) and, with an LED cache, the second
// "Reset LEDs" (the cache zeroed and sent).
struct StartUp {
    int leds;
    bool (*zeroLED)(HI3531ASOC_MCU& mcu, int index);
    VolumeTableSetup adcx, dacx;
    bool (*setFPGAVolume)(HI3531ASOC_MCU& mcu, int channel, int volume);
    bool (*setVolume)(HI3531ASOC_MCU& mcu, int channel, int volume);
    void (*clearLEDStates)();  // null: no LED cache
};
template <typename Image>
void Run(HI3531ASOC_MCU& mcu, const StartUp& steps);

// The LED cache of DUNE and PEBBLE: next is what the LEDs are to show, sent
// what was sent last, both the size of the register map's LED block.

// Sends next when it differs from sent.
template <typename Image>
void IdleLEDs(const uint8_t* next, uint8_t* sent);
// Sends next, then counts it as sent, also after a failed write.
template <typename Image>
void UpdateLEDs(const uint8_t* next, uint8_t* sent);
// LED index (0 or more, modulo the LED slots) to its slot map[index] of next.
template <typename Image>
bool CacheLED(uint8_t* next, const uint8_t* map, int index, const uint8_t* led);
// The first LED slots' backlight blocks to next, in slot order.
template <typename Image>
void CacheBacklight(uint8_t* next, const uint8_t* map, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);

// The operations below exist for the register maps of DUNE.h and PEBBLE.h.

// The 8 key bytes; the read's result, no message.
template <typename Image>
bool GetKeyStatus(HI3531ASOC_MCU& mcu, uint8_t* keys);
// The source's low byte in the video slot of input index (one of the board's slots).
template <typename Image>
bool SetVideoInput(HI3531ASOC_MCU& mcu, int index, int source);
// The record's four bytes in the given video slot.
template <typename Image>
bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, int slot, const SET_VIDEO_PROC_AMP_IN& in);
// The volume's low byte in the FPGA slot of channel 0-8.
template <typename Image>
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, const FPGASlotMap& map, int channel, int volume);
// The two meter bytes of the FPGA slot of channel 0-8; meter untouched on failure.
template <typename Image>
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, const FPGASlotMap& map, int channel, int* meter);
// The value's low byte in the audio input selection, after its DEBUG line,
// which names the selection (SelAudioInput or MICInput); no error line.
template <typename Image>
bool SetAudioInput(HI3531ASOC_MCU& mcu, int value, const char* selection);
// The table entry of a volume (0 or more, taken % 256) in the codec volume
// register of channel, after its DEBUG line; refused before the package's
// Run has set the table.
template <typename Image>
bool SetCodecVolume(HI3531ASOC_MCU& mcu, int channel, const unsigned char* table, int volume);
// The noise-gate byte of a channel of the board's noise gates.
template <typename Image>
bool SetNoiseGate(HI3531ASOC_MCU& mcu, int channel, int level, int mode);

}  // namespace _dune_family_
