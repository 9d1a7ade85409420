// Extension points of the daemon, called per connection and per format event.
#pragma once
#include "TARNBase.h"
#include "protocol.h"

namespace __rigman_detail__ {

// A new connection; the result is kept as the connection's hook value.
int daemon_client_added(int fd);
// The tick of a connection that does not monitor; false drops it.
bool daemon_client_idle(int hook, req_t& last_req);
void daemon_client_remove(int hook);

// An input's format changed, was announced, or is being detected.
void daemon_format_changing(int channel, const TARNInputFormat& previous, const TARNInputFormat& current);
void daemon_format_detected(int channel, const TARNInputFormat& format);
void daemon_format_detecting(int channel, const TARNInputFormat& previous, const TARNInputFormat& current);

}  // namespace __rigman_detail__
