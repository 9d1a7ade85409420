// Board identification: "/etc/board_info" read once at start-up into the
// board and sub-board codes that every board-specific path switches on.
#pragma once
#include <cstdint>

// 0: no known board / no sub-board.
extern uint32_t TARN_BOARD_TYPE;
extern uint32_t TARN_SUBBOARD_TYPE;

namespace __tarn_boardinfo__ {

void _init_();
void _uninit_();

void LoadBoardInfo();

// Consumes token at *cursor when the next bytes are exactly token; a false
// result leaves the cursor and the count untouched.
bool IsMatch(char** cursor, int* remaining, const char* token);

}  // namespace __tarn_boardinfo__
