// The audio commands: microphone input, codec volume, the audio mixer's mask
// and source volumes, the FPGA audio path's volume and level meter, and the
// noise gate. Each executor calls the package of the board it runs on.
#pragma once
#include "command.h"

namespace __rigman_detail__ {

RIGMAN_COMMAND(on_mcu_set_mic_input)  // 0x111: channel, value
RIGMAN_COMMAND(on_mcu_set_volume)  // 0x112: channel, volume
RIGMAN_COMMAND(on_mcu_set_audio_mixer_mask)  // 0x113: mask
RIGMAN_COMMAND(on_mcu_set_audio_mixer_volume)  // 0x114: source, volume
RIGMAN_COMMAND(on_mcu_update_audio_mixer_volume)  // 0x115: 1 to 15 source volumes, in source order
RIGMAN_COMMAND(on_mcu_set_fpga_volume)  // 0x119: channel, volume
RIGMAN_COMMAND(on_mcu_get_fpga_volume_detect)  // 0x11A: channel
RIGMAN_COMMAND(on_mcu_set_noise_gate)  // 0x122: channel, level, mode

}  // namespace __rigman_detail__
