// The records that client and daemon exchange on the socket: an 8-byte header
// (id, payload size; native little-endian u32) followed on the wire by exactly
// payload_size bytes of the union. Payload fields are laid out by the command
// that owns the id.
#pragma once
#include <cstddef>
#include <cstdint>

#include "TARNBase.h"
#include "board_records.h"

namespace __rigman_detail__ {

struct header_t {
    uint32_t id;
    uint32_t payload_size;
};

// The per-connection goodbye; answered with id 1 itself.
const uint32_t REQ_ID_SHUTDOWN = 1;

// The id that answers request id req_id: bit 15 set, except for the goodbye.
inline uint32_t resp_id(uint32_t req_id) { return req_id == REQ_ID_SHUTDOWN ? REQ_ID_SHUTDOWN : req_id | 0x8000; }

struct shutdown_t {
    uint32_t flags;  // 0 both ways
};

// An OLED panel property, asked for or answered: a request sends its words
// and the used part of data, the answer all 76 bytes.
struct oled_property_t {
    uint32_t index;
    uint32_t channel;
    uint32_t count;  // data bytes that count, at most 64
    uint8_t data[64];
};

struct req_t {
    header_t h;
    union {
        uint8_t raw[4100];
        shutdown_t shutdown;
        // LEDs and keys.
        struct {
            uint32_t index;
            uint32_t argc;  // values that count
            uint8_t value[8];
            uint8_t no_response;  // non-zero: the daemon does not answer
            uint8_t pad[3];
        } mcu_led;
        // Property records that other programs send.
        TARN_PROPERTY_WREN4SDI_LED_IN tarn_property_wren4hdmi_led;
        TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN tarn_property_wren4hdmi_button_backlight;
        TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN tarn_property_wren4hdmi_audio_mixer;
        TARN_PROPERTY_WREN4_LED_VALUE tarn_property_wren4_led;
        // Video.
        struct {
            uint32_t fps;
        } mcu_sdi_vo_fps;
        struct {
            uint32_t type, h, v;
        } mcu_set_analog_video_shift;
        struct {
            uint32_t input, source;
        } mcu_set_video_input;
        struct {
            uint32_t input;
            uint8_t value[4];
        } mcu_set_video_proc_amp;
        struct {
            uint32_t chip, channel, reg;
        } reg_read;
        struct {
            uint32_t chip, channel, reg, value;
        } reg_write;
        struct {
            uint32_t mode, width, height, fps, scan_type;
        } mcu_set_video_out_mode;
        oled_property_t xxx_oled_property;
        // MCU access: words from byte 8 on, then the bytes of a write.
        struct {
            uint32_t major, minor;
        } mcu_set_hwver;
        struct {
            uint32_t group, pin, value;
        } mcu_gpio_out;
        struct {
            uint32_t dev7, rlen;
            uint8_t data[4092];
        } mcu_i2c_access;
        struct {
            uint32_t speed;
        } mcu_set_fan_speed;
        struct {
            uint32_t reg, count;
        } xxx_mcu_read;
        struct {
            uint32_t reg;
            uint8_t data[4096];
        } xxx_mcu_write;
        uint8_t xxx_mcu_storage[12];
        struct {
            uint32_t dev7, reg, count;
        } xxx_read;
        struct {
            uint32_t dev7, reg;
            uint8_t data[4092];
        } xxx_write;
        // Maintenance: an EDID EEPROM by its port, the files of the updates
        // (paths opened by the daemon).
        struct {
            uint32_t chip;
        } mcu_check_edid;
        struct {
            uint32_t chip;
            char path[4096];
        } mcu_burn_edid;
        struct {
            char path[4096];
        } mcu_burn_image, mcu_burn_fpga_image;
        struct {
            uint32_t channel;
        } tarn_input_format;
        struct {
            uint32_t channel;
            uint32_t value;
        } mcu_set_mic_input;
        struct {
            uint32_t channel;
            uint32_t volume;
        } mcu_set_volume;
        struct {
            uint32_t mask;
        } mcu_set_audio_mixer_mask;
        struct {
            uint32_t source;
            uint32_t volume;
        } mcu_set_audio_mixer_volume;
        TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE mcu_update_audio_mixer_volume;
        struct {
            uint32_t channel;
            uint32_t volume;
            uint8_t no_response;  // non-zero: the daemon does not answer
            uint8_t pad[3];
        } mcu_set_fpga_volume;
        struct {
            uint32_t channel;
        } mcu_get_fpga_volume_detect;
        struct {
            uint32_t channel;
            uint32_t level;
            uint32_t mode;
        } mcu_set_noise_gate;
    } u;
};

struct resp_t {
    header_t h;
    // 8-byte aligned: some answers carry a double or a TARNInputFormat at byte 16.
    union alignas(8) {
        uint8_t raw[80];
        shutdown_t shutdown;
        struct {
            int32_t volume[2];  // the two meter values of one channel
        } mcu_get_fpga_volume_detect;
        struct {
            uint32_t valid;  // 1: temperature holds a reading
            uint32_t pad;
            double temperature;  // degrees Celsius
        } tarn_tsensor_detect;
        int32_t flags;  // -1 until the operation succeeded
        uint8_t mcu_key_status[16];
        struct {
            int32_t value;  // -1: nothing read
        } reg_read;
        oled_property_t xxx_oled_property;
        // MCU access.
        uint32_t board_type;
        struct {
            uint8_t aprom[3];
            uint8_t ldrom;
        } mcu_version;
        struct {
            int32_t major, minor;
        } mcu_hwver;
        struct {
            int32_t flags, result;
        } mcu_update_edid;
        uint8_t mcu_get_xo3_device_id[3];
        struct {
            int32_t flags;
            uint8_t data[76];
        } mcu_i2c_access;
        uint8_t xxx_mcu_storage[12];
        // The query's answer and the monitor's announcements.
        struct {
            uint32_t channel;  // input index from 0
            uint32_t pad;
            TARNInputFormat format;
        } input_format;
    } u;
};

static_assert(sizeof(header_t) == 8, "the header is two u32");
static_assert(sizeof(req_t) == 4108 && offsetof(req_t, u) == 8, "req_t: header and 4100 payload bytes");
static_assert(sizeof(resp_t) == 88 && offsetof(resp_t, u) == 8, "resp_t: header and 80 payload bytes");
static_assert(sizeof req_t::u.mcu_set_fpga_volume == 12, "0x119: two words, the no-response byte, padding");
static_assert(sizeof req_t::u.mcu_update_audio_mixer_volume == 16, "0x115: sixteen volume bytes");
static_assert(sizeof req_t::u.mcu_set_noise_gate == 12, "0x122: three words");
static_assert(alignof(resp_t) == 8, "resp_t is 8-byte aligned");
static_assert(offsetof(resp_t, u.tarn_tsensor_detect.temperature) == 16, "temperature at byte 16");
static_assert(sizeof(oled_property_t) == 76, "OLED property: three words and 64 bytes");
static_assert(sizeof(req_t::u.mcu_led) == 20 && offsetof(req_t, u.mcu_led.no_response) == 24,
              "LED request: index, count, eight values, no-response flag");
static_assert(offsetof(req_t, u.tarn_property_wren4hdmi_button_backlight.no_response) == 112,
              "backlight no-response word at byte 112");
static_assert(offsetof(req_t, u.mcu_set_video_out_mode.scan_type) == 24, "scan type at byte 24");
static_assert(offsetof(req_t, u.xxx_oled_property.data) == 20 && offsetof(resp_t, u.xxx_oled_property.data) == 20,
              "OLED data at byte 20");
static_assert(offsetof(req_t, u.mcu_i2c_access.data) == 16 && offsetof(req_t, u.xxx_write.data) == 16 &&
                  offsetof(req_t, u.xxx_mcu_write.data) == 12,
              "write bytes follow the words");
static_assert(offsetof(resp_t, u.mcu_i2c_access.data) == 12, "tunnel bytes after the flags");
static_assert(offsetof(req_t, u.mcu_burn_edid.path) == 12 && offsetof(req_t, u.mcu_burn_image.path) == 8,
              "paths after the port, or from the first payload byte");
static_assert(offsetof(resp_t, u.input_format.format) == 16, "input format at byte 16");

// What a receiver expects: the first u32 is the response id.
struct resp_id_t {
    uint32_t id;
};

}  // namespace __rigman_detail__
