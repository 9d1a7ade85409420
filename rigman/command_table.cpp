/*
 * Holds every command in one static table and searches it from the top for three kinds of key. The
 * client finds its row by option and argument count, the daemon finds the executor by request id,
 * and the client finds the printer by response id. Each search sees only rows whose impl equals
 * the flag passed in, so the rows routed separately stay out of the general lookups and the
 * reverse.
 */
#include "command_table.h"

#include <cstring>

#include "audio_commands.h"
#include "edid_commands.h"
#include "fpga_update.h"
#include "input_format.h"
#include "led_commands.h"
#include "mcu_commands.h"
#include "mcu_firmware_update.h"
#include "shutdown.h"
#include "tsensor.h"
#include "video_commands.h"

namespace __rigman_detail__ {

namespace {

// Fills the last three members of a row in their declared order: parse, request, response. All
// three have the same type, so the compiler would accept a swapped order.
#define TRIPLE(command) command::on_parse, command::on_req, command::on_resp

// Option rows stand in the order the option chain tests them; rows reached by
// id only (the goodbye, property requests of other programs) may stand anywhere.
const command_row kRows[] = {
    {nullptr, none(), REQ_ID_SHUTDOWN, true, TRIPLE(on_shutdown)},
    {"--tarn_input_format", only(3), 0x102, true, TRIPLE(on_tarn_input_format)},
    {"--monitor_tarn_input_format", only(2), 0x10D, true, TRIPLE(on_monitor_tarn_input_format)},
    {"--tarn_tsensor_detect", only(2), 0x123, true, TRIPLE(on_tarn_tsensor_detect)},
    {"--board_type", only(2), 0x100, false, TRIPLE(on_board_type)},
    {"--mcu_version", only(2), 0x101, false, TRIPLE(on_mcu_version)},
    {"--mcu_set_hwver", only(4), 0x106, false, TRIPLE(on_mcu_set_hwver)},
    {"--mcu_hwver", only(2), 0x107, false, TRIPLE(on_mcu_hwver)},
    {"--mcu_led", span(4, 11), 0x108, false, TRIPLE(on_mcu_led)},
    {"--mcu_key_status", only(2), 0x109, false, TRIPLE(on_mcu_key_status)},
    {"--mcu_update_edid", only(2), 0x10A, false, TRIPLE(on_mcu_update_edid)},
    {"--mcu_gpio_out", only(5), 0x10B, false, TRIPLE(on_mcu_gpio_out)},
    {"--mcu_burn_image", either(3, 4), 0x10C, false, TRIPLE(on_mcu_burn_image)},
    {"--mcu_sdi_vo_fps", only(3), 0x10E, false, TRIPLE(on_mcu_sdi_vo_fps)},
    {"--mcu_set_analog_video_shift", only(5), 0x10F, false, TRIPLE(on_mcu_set_analog_video_shift)},
    {"--mcu_set_video_input", only(4), 0x110, false, TRIPLE(on_mcu_set_video_input)},
    {"--mcu_set_mic_input", only(4), 0x111, false, TRIPLE(on_mcu_set_mic_input)},
    {"--mcu_set_volume", only(4), 0x112, false, TRIPLE(on_mcu_set_volume)},
    {"--mcu_set_audio_mixer_mask", only(3), 0x113, false, TRIPLE(on_mcu_set_audio_mixer_mask)},
    {"--mcu_set_audio_mixer_volume", only(4), 0x114, false, TRIPLE(on_mcu_set_audio_mixer_volume)},
    {"--mcu_update_audio_mixer_volume", span(3, 17), 0x115, false, TRIPLE(on_mcu_update_audio_mixer_volume)},
    {"--mcu_set_video_proc_amp", only(7), 0x116, false, TRIPLE(on_mcu_set_video_proc_amp)},
    {"--mcu_get_xo3_device_id", only(2), 0x117, false, TRIPLE(on_mcu_get_xo3_device_id)},
    {"--mcu_burn_fpga_image", either(3, 5), 0x118, false, TRIPLE(on_mcu_burn_fpga_image)},
    {"--mcu_set_fpga_volume", only(4), 0x119, false, TRIPLE(on_mcu_set_fpga_volume)},
    {"--mcu_get_fpga_volume_detect", only(3), 0x11A, false, TRIPLE(on_mcu_get_fpga_volume_detect)},
    {"--xxx_mcu_read", only(4), 0x502, false, TRIPLE(on_xxx_mcu_read)},
    {"--xxx_mcu_write", span(4, 34), 0x503, false, TRIPLE(on_xxx_mcu_write)},
    {"--mcu_i2c_access", span(4, 12), 0x11B, false, TRIPLE(on_mcu_i2c_access)},
    {"--reg_read", only(5), 0x11C, false, TRIPLE(on_reg_read)},
    {"--reg_write", only(6), 0x11D, false, TRIPLE(on_reg_write)},
    {"--mcu_check_edid", only(3), 0x11E, false, TRIPLE(on_mcu_check_edid)},
    {"--mcu_burn_edid", only(4), 0x11F, false, TRIPLE(on_mcu_burn_edid)},
    {"--mcu_set_fan_speed", only(3), 0x120, false, TRIPLE(on_mcu_set_fan_speed)},
    {"--mcu_set_video_out_mode", at_least(3), 0x121, false, TRIPLE(on_mcu_set_video_out_mode)},
    {"--xxx_mcu_set_storage", only(14), 0x506, false, TRIPLE(on_xxx_mcu_set_storage)},
    {"--xxx_mcu_get_storage", only(2), 0x507, false, TRIPLE(on_xxx_mcu_get_storage)},
    {"--mcu_set_noise_gate", only(5), 0x122, false, TRIPLE(on_mcu_set_noise_gate)},
    {"--xxx_read", only(5), 0x508, false, TRIPLE(on_xxx_read)},
    {"--xxx_write", span(5, 35), 0x509, false, TRIPLE(on_xxx_write)},
    {"--xxx_oled_get_property", only(5), 0x50B, false, TRIPLE(on_xxx_old_get_property)},
    {"--xxx_oled_set_property", span(5, 35), 0x50A, false, TRIPLE(on_xxx_old_set_property)},
    {nullptr, none(), 0x400, false, TRIPLE(on_tarn_property_wren4hdmi_led)},
    {nullptr, none(), 0x401, false, TRIPLE(on_tarn_property_wren4hdmi_button_backlight)},
    {nullptr, none(), 0x402, false, TRIPLE(on_tarn_property_wren4hdmi_audio_mixer)},
    {nullptr, none(), 0x403, false, TRIPLE(on_tarn_property_wren4_led)},
};

#undef TRIPLE

}  // namespace

// The count comes from the array itself, so a new row needs no other change. The list points into
// static storage and stays valid after the call.
command_list command_table() { return command_list{kRows, sizeof kRows / sizeof kRows[0]}; }

// argc includes the program name and the option: span(4, 11) for --mcu_led means 2 to 9 values. A
// known option with a wrong count gives null just as an unknown option does, so the caller cannot
// tell the two apart from the result.
const command_row* find_option(int argc, char** argv, bool impl) {
    // argv[1] is an argument only from a count of 2 upward; the comparison below relies on this.
    if (argc < 2) return nullptr;
    // row.option is tested before strcmp, which must not get a null pointer. Rows without an
    // option are kept out twice, because none() is the empty range 1 to 0 and accepts no count.
    for (const command_row& row : command_table())
        if (row.impl == impl && row.option && row.argc.accepts(argc) && strcmp(argv[1], row.option) == 0) return &row;
    return nullptr;
}

// Ignores option and argument count, so the goodbye and the property rows 0x400 to 0x403 are found
// here. Should two rows share an id and impl, the earlier one wins; a new command needs an id of
// its own.
const command_row* find_request(uint32_t id, bool impl) {
    for (const command_row& row : command_table())
        if (row.impl == impl && row.id == id) return &row;
    return nullptr;
}

// Takes the id as it stands in the answer. It is not turned back into a request id; each row's id
// goes through resp_id instead, so the relation between the two is kept in that one function.
const command_row* find_response(uint32_t id, bool impl) {
    for (const command_row& row : command_table())
        if (row.impl == impl && resp_id(row.id) == id) return &row;
    return nullptr;
}

}  // namespace __rigman_detail__
