/*
 * Strips from captured log lines, by regex, what changes between runs and builds.
 */
#include "log_lines.h"

#include <regex>

std::vector<std::string> without_source_lines(std::vector<std::string> lines) {
    // The colon or comma is required and kept: "f(12): x" becomes "f(N): x", but "f(12) x" stays.
    static const std::regex number(R"(\((\d+)\)([:,]))");
    for (std::string& l : lines) l = std::regex_replace(l, number, "(N)$2");
    return lines;
}

std::vector<std::string> rigman_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.find("[RIGMAN]") != std::string::npos) out.push_back(l);
    return without_source_lines(out);
}

std::string plain_line(const std::string& line) {
    static const std::regex stamp(R"(^\[\d+:\d\d:\d\d:\d\d\d\] )");
    static const std::regex colour("\x1b\\[[0-9;]*m");
    // Colours go first, since the stamp matches only at the line's start.
    return std::regex_replace(std::regex_replace(line, colour, ""), stamp, "");
}
