// The six printers of one source module. Define ZZ_LOG_TAG to the module's
// tag before including this header; each module gets its own copies.
#pragma once
#include <cstdarg>

#include "ZzLog.h"

#ifndef ZZ_LOG_TAG
#error "define ZZ_LOG_TAG before including log_printers.h"
#endif

// The tag is expanded where the printers are defined, so it must be set before the include. The
// format attribute lets the compiler check arguments against the format string, and unused keeps a
// module that calls just some of the printers free of warnings. A message below TARN_LOG_LEVEL
// returns early, but its arguments have already been evaluated by the caller.
#define ZZ_LOG_PRINTER(name, level, head)                                                  \
    static void name(const char* format, ...) __attribute__((format(printf, 1, 2), unused)); \
    static void name(const char* format, ...) {                                            \
        if (level < TARN_LOG_LEVEL) return;                                                \
        va_list args;                                                                      \
        va_start(args, format);                                                            \
        __zz_log__::vline(head, ZZ_LOG_TAG, format, args);                                 \
        va_end(args);                                                                      \
    }

// The number is what the threshold is compared with: at TARN_LOG_LEVEL 5, warn, error and notice
// print while the first three return.
ZZ_LOG_PRINTER(__log_print_verbose, 2, "[0;37mVERBOSE")
ZZ_LOG_PRINTER(__log_print_debug, 3, "[0;36mDEBUG")
ZZ_LOG_PRINTER(__log_print_info, 4, "[0mINFO")
ZZ_LOG_PRINTER(__log_print_warn, 5, "[1;33mWARN")
ZZ_LOG_PRINTER(__log_print_error, 6, "[1;31mERROR")
ZZ_LOG_PRINTER(__log_print_notice, 8, "[1;32m")

#undef ZZ_LOG_PRINTER
