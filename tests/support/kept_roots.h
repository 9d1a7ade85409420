// With RIGMAN_KEEP_FAILED_ROOTS=1 a failed test keeps its simulated roots for
// a person to look at, and names them: the test process at the test's end,
// its watcher when the test ran past its bound or its process ended during it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

inline bool keeping_failed_roots() {
    const char* keep = getenv("RIGMAN_KEEP_FAILED_ROOTS");
    return keep && strcmp(keep, "1") == 0;
}

inline void name_kept_root(const std::string& root) { printf("simulated root kept: %s\n", root.c_str()); }
