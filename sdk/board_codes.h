// The board codes of "/etc/board_info", each named once after its board
// string. Codes that several strings share carry the first string's name.
#pragma once
#include <cstdint>

namespace boards {

// Treat codes as opaque and compare them whole. Their order does not follow the board families:
// WREN4_V11 is 0x0004E133, between WREN1HDMI (0x0004E131) and WREN4HDMI (0x0004E134). 0 is
// reserved for an unknown board.
constexpr uint32_t WREN4 = 0x0004E104;
constexpr uint32_t WREN4SDI = 0x0004E114;
constexpr uint32_t WREN4SDIQL = 0x0004E124;
constexpr uint32_t WREN4SDI_V11 = 0x0004E115;
constexpr uint32_t WREN4SDI_V12 = 0x0004E116;
constexpr uint32_t WREN4SDI_V13 = 0x0004E117;
constexpr uint32_t WREN4SDI_V14 = 0x0004E118;
// In kBoards the "_V14B" row must stay ahead of "_V14", which is its prefix and would otherwise
// match first and yield WREN4SDI_V14.
constexpr uint32_t WREN4SDI_V14B = 0x0004E119;
constexpr uint32_t WREN4HDMI = 0x0004E134;
constexpr uint32_t WREN4HDMIQL = 0x0004E144;
constexpr uint32_t WREN4HDMI_V12 = 0x0004E136;
constexpr uint32_t WREN4HDMI_V13 = 0x0004E137;
constexpr uint32_t WREN4HDMI_V14 = 0x0004E138;
constexpr uint32_t WREN4KOI = 0x0004E150;
// With one code for both strings, code that switches on it cannot tell V11 from V12.
constexpr uint32_t WREN4KOI_V12 = 0x0004E151;  // also WREN4KOI_V11
constexpr uint32_t WREN4KOI_V20 = 0x0004E152;
// The "AIO" row above it stores 0, so "WREN4AIO" without "_V10" is an unknown board, not a plain
// WREN4.
constexpr uint32_t WREN4AIO_V10 = 0x0004E13A;
constexpr uint32_t WREN4_V11 = 0x0004E133;
constexpr uint32_t TERNA8 = 0x0004F108;
constexpr uint32_t TERNB8 = 0x0004F208;
constexpr uint32_t WREN1 = 0x0004E101;
constexpr uint32_t WREN1HDMI = 0x0004E131;
constexpr uint32_t WREN1HDMI2PLUS_V10 = 0x0004E161;
constexpr uint32_t WREN1HDMI2PLUS_V11 = 0x0004E162;
constexpr uint32_t WREN1HDMI2PLUS_V20 = 0x0004E163;
constexpr uint32_t WREN1HDMI2_V20 = 0x0004E160;
constexpr uint32_t WREN1DUNE_V10 = 0x0004E13C;  // also WREN1DUNE_V20
constexpr uint32_t WREN1PEBBLE2_V10 = 0x0004E141;
constexpr uint32_t WREN2_V10 = 0x0004E102;
constexpr uint32_t WREN2MINI_V10 = 0x0004E13D;
// Two different families meet in this code, so a change made for one board string also affects the
// other.
constexpr uint32_t WREN2AIO_V10 = 0x00C00008;  // also HERONKOIX2_V11
constexpr uint32_t WREN2AIOAIFEN_V10 = 0x00C0000A;
constexpr uint32_t LYNX40 = 0x0004E135;
constexpr uint32_t LYNX40_V14 = 0x0004E139;
constexpr uint32_t LYNX45_V10 = 0x0004E170;
constexpr uint32_t OTTER50_V10 = 0x0004E180;  // also OTTER50_V12
// Also the result for a WREN8 line with an unlisted suffix: "WREN8_V13" matches "WREN8", none of
// its children match, and this code is stored.
constexpr uint32_t WREN8 = 0x0004E108;
constexpr uint32_t WREN8_V11 = 0x0004E181;
constexpr uint32_t WREN8_V12 = 0x0004E182;
constexpr uint32_t WREN8TVI_V10 = 0x0004E183;
// The codes 0x00C00001 to 0x00C0000A are all taken, two of them by WREN2 boards, so this range
// does not mean HERON.
constexpr uint32_t HERONAMBERM_V11 = 0x00C00001;
constexpr uint32_t HERONAIO_V10 = 0x00C00002;
constexpr uint32_t HERONCETH_V10 = 0x00C00003;
constexpr uint32_t HERONE_V10 = 0x00C00004;
constexpr uint32_t HERONCMZELVIO_V10 = 0x00C00005;
constexpr uint32_t HERONCMZELVIO_V20 = 0x00C00006;
constexpr uint32_t HERONEV2_V10 = 0x00C00007;
constexpr uint32_t HERONCAMBERUVC_V10 = 0x00C00009;
constexpr uint32_t BASALTA_V10 = 0x0004E13B;
constexpr uint32_t BASALTB_V11 = 0x0004E13E;
constexpr uint32_t CORALNDIPOES_V11 = 0x0004E13F;
constexpr uint32_t BASALTIO_V20 = 0x0004E140;
constexpr uint32_t MULTI_SDVOEGLACIER_V10 = 0x00A00001;
constexpr uint32_t MULTI_SDVOEGLACIER_V11 = 0x00A00002;
constexpr uint32_t SDVOEGLACIERX_V10 = 0x00A00010;

}  // namespace boards

// The sub-board codes of the second line of "/etc/board_info".
namespace subboards {

// Sub-board codes are stored in TARN_SUBBOARD_TYPE, apart from the board codes, so the two sets
// need not differ from each other. Within this set each must be unique and nonzero, as 0 means no
// sub-board.
constexpr uint32_t IMX334 = 0x00000334;
constexpr uint32_t HDMI2TOMIPI = 0x00000001;
constexpr uint32_t WREN4SHOAL_V20 = 0x00000002;

}  // namespace subboards
