// The audio commands: microphone input, codec volume, the audio mixer's mask
// and source volumes, the FPGA audio path's volume and level meter, and the
// noise gate. Each executor calls the package of the board it runs on.
#pragma once
#include "command.h"

namespace __rigman_detail__ {

namespace on_mcu_set_mic_input {  // 0x111: channel, value
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_set_mic_input

namespace on_mcu_set_volume {  // 0x112: channel, volume
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_set_volume

namespace on_mcu_set_audio_mixer_mask {  // 0x113: mask
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_set_audio_mixer_mask

namespace on_mcu_set_audio_mixer_volume {  // 0x114: source, volume
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_set_audio_mixer_volume

namespace on_mcu_update_audio_mixer_volume {  // 0x115: 1 to 15 source volumes, in source order
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_update_audio_mixer_volume

namespace on_mcu_set_fpga_volume {  // 0x119: channel, volume
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_set_fpga_volume

namespace on_mcu_get_fpga_volume_detect {  // 0x11A: channel
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_get_fpga_volume_detect

namespace on_mcu_set_noise_gate {  // 0x122: channel, level, mode
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_set_noise_gate

}  // namespace __rigman_detail__
