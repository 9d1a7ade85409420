// Log lines with the source line of "%s(%d): " / "%s(%d), " replaced by N, so
// that tests can compare whole lines.
#pragma once
#include <regex>
#include <string>
#include <vector>

inline std::vector<std::string> without_source_lines(std::vector<std::string> lines) {
    static const std::regex number(R"(\((\d+)\)([:,]))");
    for (std::string& l : lines) l = std::regex_replace(l, number, "(N)$2");
    return lines;
}
