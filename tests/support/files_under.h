// What a test compares of a directory of the simulated board: its files and
// their contents.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "boardsim/sim_root.h"

// Every file under dir, by its path relative to dir, with its contents (the
// size alone of a large one: the trace's room); empty when dir is missing.
inline std::map<std::string, std::string> files_under(const std::string& dir) {
    namespace fs = std::filesystem;
    const uintmax_t kLarge = 1 << 20;
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        if (!e.is_regular_file()) continue;
        std::string text = std::to_string(e.file_size()) + " bytes";
        if (e.file_size() < kLarge) boardsim::read_file(e.path().string(), &text);
        files[fs::relative(e.path(), dir).string()] = text;
    }
    return files;
}
