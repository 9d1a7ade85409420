// The SoC's GPIO groups as the simulated board lays them out: PL061-style
// blocks of eight pins, one per 64 KiB bank. Each register keeps its state in
// the bank's own memory, so every process of one root sees the same pins:
//   +0x000          output latch (the cell of the empty-mask data window, which reads as 0)
//   +0x004..+0x3FC  masked data window: offset bits 9..2 select the pins
//   +0x400          direction, bit set = output
//   +0x410          interrupt enable
//   +0x414          raw interrupt status: the pending interrupts
//   +0x41C          interrupt clear, write one to clear a pending bit
// The levels that the outside world puts on input pins are a state file.
#pragma once
#include <cstdint>

#include "Pinpoke.h"

namespace boardsim {
namespace gpio {

const uint32_t kBank0 = 0x12150000;
const uint32_t kBankSize = 0x10000;
const unsigned kGroups = Pinpoke::kGroups;  // 0 to 23: the groups the programs take

const uint32_t kLatch = 0x000;
const uint32_t kDir = 0x400;
const uint32_t kIntEnable = 0x410;
const uint32_t kPending = 0x414;
const uint32_t kIntClear = 0x41C;

constexpr uint32_t bank(unsigned group) { return kBank0 + group * kBankSize; }

// One word per group: the input levels, bit n = pin n; null when the state
// file cannot be had.
uint32_t* input_levels();

}  // namespace gpio
}  // namespace boardsim
