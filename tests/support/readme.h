// The README of this tree, whole or in parts, for the tests that hold it to
// what the programs do.
#pragma once
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "boardsim/sim_root.h"

inline std::string readme() {
    std::string text;
    boardsim::read_file(RIGMAN_SOURCE_DIR "/README.md", &text);
    return text;
}

// The README's part under the heading line that begins with heading ("###
// Title"), up to the next heading of its level or above; empty when there is
// none.
inline std::string readme_section(const std::string& heading) {
    const size_t level = heading.find_first_not_of('#');
    auto ends = [&](const std::string& line) {
        const size_t marks = line.find_first_not_of('#');
        return marks > 0 && marks <= level && marks < line.size() && line[marks] == ' ';
    };
    std::istringstream lines(readme());
    std::string section;
    bool in = false;
    for (std::string line; std::getline(lines, line);) {
        if (in && ends(line)) break;
        in = in || line.rfind(heading, 0) == 0;
        if (in) section += line + "\n";
    }
    return section;
}

// The indented blocks of text (lines that begin with four blanks), in order,
// each a line a string.
inline std::vector<std::vector<std::string>> indented_blocks(const std::string& text) {
    std::vector<std::vector<std::string>> blocks;
    std::istringstream lines(text);
    bool in_block = false;
    for (std::string line; std::getline(lines, line);) {
        const bool indented = line.rfind("    ", 0) == 0;
        if (indented && !in_block) blocks.emplace_back();
        if (indented) blocks.back().push_back(line);
        in_block = indented;
    }
    return blocks;
}

// The groups of pattern's first match in text (the whole match first);
// none, and a failure, when it does not match.
inline std::vector<std::string> statement(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) {
        ADD_FAILURE() << pattern << "\nnot in: " << text;
        return {};
    }
    return std::vector<std::string>(m.begin(), m.end());
}
