// The EDID EEPROMs of the HDMI inputs: one per port, all at 7-bit 0x50 behind
// the MCU's tunnel, each connected while its MCU output line (group, pin) is
// high. Data only, so that the simulated board fits the same memories that
// the commands address.
#pragma once
#include <cstdint>

#include "board_codes.h"

namespace edid_ports {

const int kMaxPorts = 4;
const int kEepromAddress = 0x50;

struct PortLines {
    int count;
    int groups[kMaxPorts];
    int pins[kMaxPorts];
};

const PortLines kWren4Hdmi = {4, {0x90, 0x90, 0x90, 0x90}, {4, 5, 6, 7}};
const PortLines kWren4Aio = {4, {0x91, 0x91, 0x93, 0x93}, {2, 3, 6, 7}};
const PortLines kWren1Dune = {2, {0x90, 0x90}, {0, 1}};
const PortLines kWren4Koi = {2, {0x91, 0x91}, {2, 3}};
const PortLines kBasalt = {1, {0x91}, {1}};

struct EdidBoard {
    uint32_t board;
    const PortLines* lines;
};

const EdidBoard kEdidBoards[] = {
    {boards::WREN4HDMI, &kWren4Hdmi},
    {boards::WREN4HDMI_V12, &kWren4Hdmi},
    {boards::WREN4HDMI_V13, &kWren4Hdmi},
    {boards::WREN4HDMI_V14, &kWren4Hdmi},
    {boards::WREN4AIO_V10, &kWren4Aio},
    {boards::LYNX45_V10, &kWren4Aio},
    {boards::OTTER50_V10, &kWren4Aio},
    {boards::WREN1DUNE_V10, &kWren1Dune},
    {boards::WREN1PEBBLE2_V10, &kWren1Dune},
    {boards::WREN4KOI_V12, &kWren4Koi},
    {boards::WREN4KOI_V20, &kWren4Koi},
    {boards::BASALTA_V10, &kBasalt},
    {boards::WREN2MINI_V10, &kBasalt},
    {boards::BASALTB_V11, &kBasalt},
};

// The board's EDID ports, null on a board without them.
inline const PortLines* lines_of(uint32_t board) {
    for (const EdidBoard& row : kEdidBoards)
        if (row.board == board) return row.lines;
    return nullptr;
}

}  // namespace edid_ports
