// The client's exchange with the daemon.
#pragma once
#include "protocol.h"

// Sends req, prints every answer (several in monitor mode), then says goodbye
// or closes. Every failure is logged; nothing is retried.
void run_req(__rigman_detail__::req_t& req, __rigman_detail__::resp_t& resp);
