/*
 * Computes seven 256-entry volume tables at compile time and hands out pointers into them. Entry
 * holds the formulas, Build runs one of them over all indices, and GetVolumeTable uses the enum
 * value as the index, so kTable must keep the order of VolumeTable.
 */
#include "volume_tables.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _board_detail_ {

namespace {

const int kEntries = 256;
const int kTables = 7;

constexpr int Entry(VolumeTable table, int i) {
    switch (table) {
    case VolumeTable::A:
        // Read as signed bytes, the entries rise from -128 to -1 and then from 0 to 24; volume 200
        // gives 72 * 24 / 127 = 13, rounded down.
        return i <= 127 ? i + 128 : (i - 128) * 24 / 127;
    case VolumeTable::B:
        return i <= 127 ? i + 128 : i <= 152 ? i - 128 : 24;
    case VolumeTable::C:
        return i <= 24 ? 25 : i <= 127 ? i : i <= 152 ? i - 128 : 24;
    case VolumeTable::D:
        // Volume 128 gives 11648 / 255 = 45, and 255 gives the maximum, 91.
        return 91 * i / 255;
    case VolumeTable::E:
        return i <= 79 ? 160 : i <= 175 ? i + 80 : 255;
    case VolumeTable::F:
        return i <= 127 ? i + 128 : 0;
    case VolumeTable::G:
        return i <= 26 ? 25 : i <= 127 ? i : i <= 152 ? i - 128 : 24;
    }
    return 0;
}

struct Table {
    unsigned char entry[kEntries];
};

constexpr Table Build(VolumeTable table) {
    Table t{};
    for (int i = 0; i < kEntries; ++i) t.entry[i] = static_cast<unsigned char>(Entry(table, i));
    return t;
}

constexpr Table kTable[kTables] = {
    Build(VolumeTable::A), Build(VolumeTable::B), Build(VolumeTable::C), Build(VolumeTable::D),
    Build(VolumeTable::E), Build(VolumeTable::F), Build(VolumeTable::G),
};

// Every entry of every table fits its byte.
constexpr bool FitsBytes() {
    for (int t = 0; t < kTables; ++t)
        for (int i = 0; i < kEntries; ++i)
            if (Entry(static_cast<VolumeTable>(t), i) < 0 || Entry(static_cast<VolumeTable>(t), i) > 255) return false;
    return true;
}
// This tests the int results, since the cast in Build would silently turn 256 into 0.
static_assert(FitsBytes(), "volume table entries are bytes");

}  // namespace

const unsigned char* GetVolumeTable(VolumeTable table) {
    if (table == VolumeTable::D) __log_print_debug("CS42L51_0 is using limited range.");
    return kTable[static_cast<int>(table)].entry;
}

}  // namespace _board_detail_
