// The start-up and shut-down chains of every module of rigman, in their
// fixed order.
#pragma once

namespace __rigman_detail__ {

// Logger, system configuration, board identification, SDK base, MCU details,
// then rigman's own (the temperature sensor).
void init_modules();
// The exact reverse of init_modules.
void uninit_modules();

}  // namespace __rigman_detail__
