// Video commands: the SDI output frame rate, the analog input's position
// shift, an input's video source and picture adjustment, the video output
// mode, the TVI board's decoder registers and the OTTER50 board's OLED panel.
#pragma once
#include "command.h"

namespace __rigman_detail__ {

RIGMAN_COMMAND(on_mcu_sdi_vo_fps)
RIGMAN_COMMAND(on_mcu_set_analog_video_shift)
RIGMAN_COMMAND(on_mcu_set_video_input)
RIGMAN_COMMAND(on_mcu_set_video_proc_amp)
RIGMAN_COMMAND(on_reg_read)
RIGMAN_COMMAND(on_reg_write)
RIGMAN_COMMAND(on_mcu_set_video_out_mode)
// "--xxx_oled_set_property" and "--xxx_oled_get_property"; on a board without
// the panel their executors close the connection after the answer.
RIGMAN_COMMAND(on_xxx_old_set_property)
RIGMAN_COMMAND(on_xxx_old_get_property)

}  // namespace __rigman_detail__
