// Helpers on captured log lines: plain lines, source lines as N, prefixes, so
// that tests can compare whole lines.
#pragma once
#include <string>
#include <vector>

// Defined once in log_lines.cpp: the regex code is costly to compile in every test.
std::vector<std::string> without_source_lines(std::vector<std::string> lines);

// The lines of the [RIGMAN] tag, source lines as N.
std::vector<std::string> rigman_lines(const std::vector<std::string>& lines);

// A log line without its time stamp and colour sequences.
std::string plain_line(const std::string& line);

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

// The transfers of the I2C device at address ("0x66") among trace lines: its
// writes, reads and refused transfers, in order.
inline std::vector<std::string> transfers_of(const std::vector<std::string>& lines, const std::string& address) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.compare(0, 6, "i2c w ") == 0 || line.compare(0, 6, "i2c r ") == 0)
            if (line.compare(6, address.size() + 1, address + " ") == 0) out.push_back(line);
    return out;
}

// The lines that start with prefix.
inline std::vector<std::string> with_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}
