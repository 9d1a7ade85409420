// The README of this tree, whole, for the tests that hold it to what the
// programs do.
#pragma once
#include <string>

#include "boardsim/sim_root.h"

inline std::string readme() {
    std::string text;
    boardsim::read_file(RIGMAN_SOURCE_DIR "/README.md", &text);
    return text;
}
