#include "command_table.h"

#include <cstring>

#include "audio_commands.h"
#include "input_format.h"
#include "shutdown.h"
#include "tsensor.h"

namespace __rigman_detail__ {

namespace {

#define TRIPLE(command) command::on_parse, command::on_req, command::on_resp

// Option rows stand in the order the option chain tests them; rows reached by
// id only (the goodbye, property requests of other programs) may stand anywhere.
const command_row kRows[] = {
    {nullptr, none(), REQ_ID_SHUTDOWN, true, TRIPLE(on_shutdown)},
    {"--tarn_input_format", only(3), 0x102, true, TRIPLE(on_tarn_input_format)},
    {"--monitor_tarn_input_format", only(2), 0x10D, true, TRIPLE(on_monitor_tarn_input_format)},
    {"--tarn_tsensor_detect", only(2), 0x123, true, TRIPLE(on_tarn_tsensor_detect)},
    {"--mcu_set_mic_input", only(4), 0x111, false, TRIPLE(on_mcu_set_mic_input)},
    {"--mcu_set_volume", only(4), 0x112, false, TRIPLE(on_mcu_set_volume)},
    {"--mcu_set_audio_mixer_mask", only(3), 0x113, false, TRIPLE(on_mcu_set_audio_mixer_mask)},
    {"--mcu_set_audio_mixer_volume", only(4), 0x114, false, TRIPLE(on_mcu_set_audio_mixer_volume)},
    {"--mcu_update_audio_mixer_volume", span(3, 17), 0x115, false, TRIPLE(on_mcu_update_audio_mixer_volume)},
    {"--mcu_set_fpga_volume", only(4), 0x119, false, TRIPLE(on_mcu_set_fpga_volume)},
    {"--mcu_get_fpga_volume_detect", only(3), 0x11A, false, TRIPLE(on_mcu_get_fpga_volume_detect)},
    {"--mcu_set_noise_gate", only(5), 0x122, false, TRIPLE(on_mcu_set_noise_gate)},
};

#undef TRIPLE

}  // namespace

command_list command_table() { return command_list{kRows, sizeof kRows / sizeof kRows[0]}; }

const command_row* find_option(int argc, char** argv, bool impl) {
    if (argc < 2) return nullptr;
    for (const command_row& row : command_table())
        if (row.impl == impl && row.option && row.argc.accepts(argc) && strcmp(argv[1], row.option) == 0) return &row;
    return nullptr;
}

const command_row* find_request(uint32_t id, bool impl) {
    for (const command_row& row : command_table())
        if (row.impl == impl && row.id == id) return &row;
    return nullptr;
}

const command_row* find_response(uint32_t id, bool impl) {
    for (const command_row& row : command_table())
        if (row.impl == impl && resp_id(row.id) == id) return &row;
    return nullptr;
}

}  // namespace __rigman_detail__
