// The records that the command handlers hand to the board packages.
//
// Property records are types of the TARN SDK: other programs on the board
// send them over the daemon's socket and the handlers pass the payload on as
// the record, so their layouts are fixed. Argument records are filled by the
// handlers (and by Run) field by field; every package that takes one names
// it in its own namespace with a using-declaration.
#pragma once
#include <cstddef>
#include <cstdint>

// Five LEDs of 5 bytes.
struct TARN_PROPERTY_WREN4SDI_LED_IN {
    struct LED {
        uint8_t value[5];
    };
    LED led[5];
};

// Thirteen LEDs of 8 bytes, then the sender's no-response word, which only
// the daemon reads.
struct TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN {
    struct LED {
        uint8_t value[8];
    };
    LED led[13];
    uint32_t no_response;
};

// The mixer's source mask; the boards read nothing else.
struct TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN {
    uint8_t mask;
};

// The WREN4_V11 LED block, sent unchanged.
struct TARN_PROPERTY_WREN4_LED_VALUE {
    uint8_t value[25];
};

// One volume per mixer source; a board reads its first 4, 8 or 12.
struct TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE {
    uint8_t volume[16];
};

// One 4-byte LED and its index.
struct TARN_PROPERTY_LED_VALUE {
    int32_t index;
    uint8_t value[4];
};

static_assert(sizeof(TARN_PROPERTY_WREN4SDI_LED_IN) == 25, "five 5-byte LEDs");
static_assert(sizeof(TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN) == 108, "thirteen 8-byte LEDs and a word");
static_assert(offsetof(TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN, no_response) == 104, "the word follows the LEDs");
static_assert(sizeof(TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN) == 1, "the mask byte");
static_assert(sizeof(TARN_PROPERTY_WREN4_LED_VALUE) == 25, "25 LED bytes");
static_assert(sizeof(TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE) == 16, "sixteen mixer volumes");
static_assert(sizeof(TARN_PROPERTY_LED_VALUE) == 8, "index and four LED bytes");

namespace _board_detail_ {

struct SET_VOLUME_IN {
    int32_t channel;
    uint8_t volume;
};

struct SET_MIC_INPUT_IN {
    int32_t channel;
    uint8_t value;
};

struct SET_VIDEO_INPUT_IN {
    int32_t input;
    uint8_t source;
};

struct SET_VIDEO_PROC_AMP_IN {
    int32_t input;
    uint8_t value[4];  // sent in this order
};

// One LED of a package: Width bytes, sent as they are.
template <size_t Width>
struct LED {
    uint8_t value[Width];
};

static_assert(sizeof(SET_VOLUME_IN) == 8 && offsetof(SET_VOLUME_IN, volume) == 4, "i32 channel; u8 volume");
static_assert(sizeof(SET_MIC_INPUT_IN) == 8 && offsetof(SET_MIC_INPUT_IN, value) == 4, "i32 channel; u8 value");
static_assert(sizeof(SET_VIDEO_INPUT_IN) == 8 && offsetof(SET_VIDEO_INPUT_IN, source) == 4, "i32 input; u8 source");
static_assert(sizeof(SET_VIDEO_PROC_AMP_IN) == 8 && offsetof(SET_VIDEO_PROC_AMP_IN, value) == 4,
              "i32 input; u8 value[4]");
static_assert(sizeof(LED<4>) == 4 && sizeof(LED<5>) == 5 && sizeof(LED<6>) == 6 && sizeof(LED<8>) == 8,
              "an LED is its bytes");

}  // namespace _board_detail_
