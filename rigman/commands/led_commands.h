// LED and key commands of the command line, and the property requests that
// other programs on the board send over the socket (LED blocks, the button
// backlight, the audio mixer mask). Every executor keeps the connection.
#pragma once
#include "command.h"

namespace __rigman_detail__ {

RIGMAN_COMMAND(on_mcu_led)
RIGMAN_COMMAND(on_mcu_key_status)
// No option builds these; their parsers and printers are never reached.
RIGMAN_COMMAND(on_tarn_property_wren4hdmi_led)
RIGMAN_COMMAND(on_tarn_property_wren4hdmi_button_backlight)
RIGMAN_COMMAND(on_tarn_property_wren4hdmi_audio_mixer)
RIGMAN_COMMAND(on_tarn_property_wren4_led)

}  // namespace __rigman_detail__
