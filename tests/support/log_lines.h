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

// Whether the lines hold each prefix in order, each at the start of a line.
inline bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& prefixes) {
    size_t at = 0;
    for (const std::string& line : lines)
        if (at < prefixes.size() && line.compare(0, prefixes[at].size(), prefixes[at]) == 0) ++at;
    return at == prefixes.size();
}

// How many lines start with prefix.
inline size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

// The lines that start with prefix.
inline std::vector<std::string> with_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}
