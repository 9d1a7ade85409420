// The lookup tables that turn a user volume 0-255 into a codec register
// value. Each is built once, at compile time, and shared read-only: a
// package's table pointer is set by its Run and cleared by its Stop.
#pragma once

namespace _board_detail_ {

enum class VolumeTable { A, B, C, D, E, F, G };

// The table's 256 entries, indexed by the 8-bit volume. Asking for D logs
// that codec channel 0 runs in its limited range.
const unsigned char* GetVolumeTable(VolumeTable table);

}  // namespace _board_detail_
