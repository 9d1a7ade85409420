// Board tables of the commands: rows keyed by board code, looked up with the
// code of the board we run on. A board without a row has no such function.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "TARNBoardInfo.h"

namespace __rigman_detail__ {

// A table row of one board function: the board code and the package function
// that serves it.
template <typename Fn>
struct board_fn {
    uint32_t board;
    Fn fn;
};

template <typename Row, size_t N>
const Row* find_board(const Row (&rows)[N], uint32_t board = TARN_BOARD_TYPE) {
    for (const Row& row : rows)
        if (row.board == board) return &row;
    return nullptr;
}

// A table none of whose boards has its package yet.
template <typename Row>
const Row* find_board(const std::array<Row, 0>&, uint32_t = TARN_BOARD_TYPE) {
    return nullptr;
}

}  // namespace __rigman_detail__
