#include "daemon.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

void run_daemon() { __log_print_error("%s(%d): daemon not available", __FUNCTION__, __LINE__); }
