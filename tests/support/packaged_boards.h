// The board codes that the daemon serves, found by asking the board table of
// every code the boards use.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "board_table.h"

inline std::vector<uint32_t> packaged_boards() {
    // Every board code lies in one of these ranges.
    const std::pair<uint32_t, uint32_t> ranges[] = {
        {0x0004E000, 0x0004F2FF}, {0x00A00000, 0x00A000FF}, {0x00C00000, 0x00C000FF}};
    std::vector<uint32_t> codes;
    for (const auto& r : ranges)
        for (uint32_t code = r.first; code <= r.second; ++code)
            if (__rigman_detail__::board_has_package(code)) codes.push_back(code);
    return codes;
}
