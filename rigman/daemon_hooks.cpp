/*
 * Default hooks: a new connection gets hook value 0, idle ticks return true and so keep it open,
 * and format events only call mcu_debug().
 */
#include "daemon_hooks.h"

#include "mcu_access.h"

namespace __rigman_detail__ {

int daemon_client_added(int) { return 0; }

bool daemon_client_idle(int, req_t&) { return true; }

void daemon_client_remove(int) {}

void daemon_format_changing(int, const TARNInputFormat&, const TARNInputFormat&) { mcu_debug(); }

void daemon_format_detected(int, const TARNInputFormat&) { mcu_debug(); }

void daemon_format_detecting(int, const TARNInputFormat&, const TARNInputFormat&) { mcu_debug(); }

}  // namespace __rigman_detail__
