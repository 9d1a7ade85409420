// The WREN1DUNE, WREN1PEBBLE2 and WREN2MINI boards end to end: the real
// daemon and client on each board line, the start-up register file, both
// inputs' formats, every command's register effect and the LED writes, at
// the tick (DUNE, PEBBLE) or at once (MINI).
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "led_property_records.h"
#include "register_changes.h"

using namespace __rigman_detail__;

namespace {

using Args = std::vector<std::string>;

// The board families whose register layout, LED timing and command set differ. The tests branch on
// this and not on the board name, so both DUNE versions share one set of expectations.
enum class Kind { Dune, Pebble, Mini };

struct Board {
    const char* name;
    Kind kind;
    // The board type as the daemon prints it when it refuses a command. The text must match the
    // log exactly, including the leading zeros.
    const char* code;
};

const Board kBoards[] = {
    {"WREN1DUNE_V10", Kind::Dune, "0x0004E13C"},
    {"WREN1DUNE_V20", Kind::Dune, "0x0004E13C"},
    {"WREN1PEBBLE2_V10", Kind::Pebble, "0x0004E141"},
    {"WREN2MINI_V10", Kind::Mini, "0x0004E13D"},
};

const Lines kSuccess = {"INFO[RIGMAN]: flags = 0"};
const Lines kFailure = {"INFO[RIGMAN]: flags = -1"};

// One client call with its expected output and register effect. An empty expected map is a check
// too: the command must leave the registers as they were, which is how refused commands are
// tested.
struct Case {
    Args args;
    Lines printed;
    RegisterChanges expected;  // the register file afterwards
    RegisterChanges seeded = {};
};

// Where a board keeps what the commands set.
struct Map {
    // The first five are register offsets and ledBytes is a length. fpgaVolume has one register
    // per slot and fpgaMeter two, so slot 8 on PEBBLE has its volume at 55 + 8 = 63 and its meter
    // at 64 + 16 = 80 and 81.
    int procAmp, audioInput, fpgaVolume, fpgaMeter, ledBlock, ledBytes;
};
const Map kDuneMap = {21, 121, 94, 103, 25, 64};
const Map kPebbleMap = {26, 32, 55, 64, 34, 20};

// Runs each test once per entry of kBoards. board() gives the fixture the name of the board to
// simulate, while kind() and map() select what the test expects from it.
class TwoInputBoard : public DaemonTest, public ::testing::WithParamInterface<Board> {
protected:
    std::string board() const override { return GetParam().name; }
    static Kind kind() { return GetParam().kind; }
    // MINI uses DUNE's offsets. Its start-up reset covers only 56 LED bytes, though, so ledBytes
    // is read only on the paths for the other two kinds.
    static const Map& map() { return kind() == Kind::Pebble ? kPebbleMap : kDuneMap; }

    // Runs the cases in order against one daemon. The registers are refilled before each case, so
    // a register effect cannot carry over to the next, but state inside the daemon can.
    void run_cases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            fill_mcu_registers();
            for (const auto& seed : c.seeded) boardsim::seed_mcu_registers(seed.first, {seed.second});
            // Seeded registers differ from the fill as well, so they belong in the expected
            // changes. A value the command should write then replaces the seed at the same offset.
            RegisterChanges expected = c.seeded;
            for (const auto& change : c.expected) expected[change.first] = change.second;
            EXPECT_EQ(c.printed, rigman(c.args).lines) << ::testing::PrintToString(c.args);
            EXPECT_EQ(expected, mcu_register_changes()) << ::testing::PrintToString(c.args);
        }
    }
    // The writes that start at register offset since the trace was cleared.
    static size_t writes_at(int offset) {
        char head[20];
        // The offset is matched as two upper-case hex digits with a space after them: offset 25
        // gives "i2c w 0x64 19 ". Only writes starting there count, so one that begins lower and
        // runs across the offset is missed.
        snprintf(head, sizeof head, "i2c w 0x64 %02X ", offset);
        return count_prefix(boardsim::trace_lines(), head);
    }
    // Waits until the register file holds bytes at offset.
    static bool holds(int offset, const Bytes& bytes) {
        // Polling is needed where LED writes wait for the tick, because the client can return
        // before the registers change.
        return eventually([&] { return boardsim::mcu_register_bytes((uint8_t)offset, bytes.size()) == bytes; });
    }
};

// GoogleTest finds this by argument-dependent lookup and shows the board's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Board& board, std::ostream* os) { *os << board.name; }

// The board name becomes part of the test name, so entries in kBoards must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Boards, TwoInputBoard, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<Board>& info) { return std::string(info.param.name); });

// Builds a six-byte input record, low byte first: height 540 is 0x021C and becomes 1C 02, width
// 1920 is 0x0780 and becomes 80 07. Two records fill registers 0 to 11, just below the keys at 12.
Bytes record(uint16_t height, uint16_t width, uint8_t fps, uint8_t flags) {
    return {(uint8_t)height, (uint8_t)(height >> 8), (uint8_t)width, (uint8_t)(width >> 8), fps, flags};
}

TEST_P(TwoInputBoard, StartsWithItsRegistersAndReadsBothInputs) {
    // Fill first, then seed, then start: a later fill would wipe the records, and registers the
    // daemon leaves alone can be recognised only if they held the fill before it started.
    fill_register_file();
    Bytes records = record(540, 1920, 60, 0x03);
    const Bytes sdi = record(240, 1440, 60, 0x03);
    records.insert(records.end(), sdi.begin(), sdi.end());
    boardsim::seed_mcu_registers(0, records);
    start_daemon();

    Bytes expected = file_with(0, records);
    // Overwrites part of the expected file in place. std::copy does not grow the vector, so offset
    // plus length must stay within the register file.
    auto set = [&](int offset, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), expected.begin() + offset); };
    set(12, Bytes(8, 0xFF));  // the keys reset
    switch (kind()) {
    case Kind::Dune:
        set(25, Bytes(64, 0));  // the LED cache, sent by the second reset
        set(89, {208});         // 128 through table E
        set(94, Bytes(9, 24));
        break;
    case Kind::Pebble:
        set(30, {0});  // 128 through table F
        set(34, Bytes(20, 0));
        set(55, {24, 24, 24, 24, 24, 24, kFill, 24, 24});  // no channel reaches slot 6
        break;
    case Kind::Mini:
        set(25, Bytes(56, 0));  // LED slots 0 to 6; slot 7 has no LED
        set(89, {128});         // no table
        set(94, Bytes(9, 24));
        break;
    }
    // Comparing the whole file also catches a start-up write to a register that should have been
    // left alone.
    EXPECT_EQ(expected, register_file());
    const Lines log = daemon_log();
    EXPECT_EQ(kind() == Kind::Mini ? 1u : 2u, count_prefix(log, "DEBUG[RIGMAN]: Reset LEDs"));
    EXPECT_EQ(0u, count_prefix(log, "ERROR")) << ::testing::PrintToString(log);

    // The record's height is half the printed one, 540 for 1080 and 240 for 480, and its rate of
    // 60 with flags 0x03 prints as 59.94.
    EXPECT_EQ(Lines{"INFO[RIGMAN]: CH00: 2,0, 1920 x 1080 x 1 x 59.94, 2 x 16 x 48000"},
              rigman({"--tarn_input_format", "0"}).lines);
    // Argument 3 selects the second record, and the answer names it CH01.
    EXPECT_EQ(Lines{"INFO[RIGMAN]: CH01: 6,0, 1440 x 480 x 1 x 59.94, 2 x 16 x 48000"},
              rigman({"--tarn_input_format", "3"}).lines);
}

TEST_P(TwoInputBoard, CommandsReachTheirRegisters) {
    start_daemon();
    const Map& m = map();
    const bool dune = kind() == Kind::Dune, pebble = kind() == Kind::Pebble;
    const Lines keys = {"INFO[RIGMAN]: key_status[0..8] = [ 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 ]",
                        "INFO[RIGMAN]: key_status[8..16] = [ 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF ]"};
    // Several arguments are deliberately wider than a register to show that the low byte is
    // stored: 0x102 becomes 2, 300 becomes 44 and 0x107 becomes 7. Reading cases seed the
    // registers and expect them unchanged. Channel 9 is one past the last: setting its volume
    // fails, while reading its meter prints zeros.
    std::vector<Case> cases = {
        {{"--mcu_key_status"}, keys, {}, {{12, 1}, {13, 2}, {14, 3}, {15, 4}, {16, 5}, {17, 6}, {18, 7}, {19, 8}}},
        {{"--mcu_set_mic_input", "5", "0x102"}, kSuccess, {{m.audioInput, 2}}},
        {{"--mcu_set_video_proc_amp", "1", "1", "2", "3", "300"},
         kSuccess,
         {{m.procAmp, 1}, {m.procAmp + 1, 2}, {m.procAmp + 2, 3}, {m.procAmp + 3, 44}}},
        // FPGA channels through the board's slot map; on PEBBLE 3 and 8 share slot 8.
        {{"--mcu_set_fpga_volume", "0", "24"}, kSuccess, {{m.fpgaVolume + (pebble ? 0 : 2), 24}}},
        {{"--mcu_set_fpga_volume", "3", "0x107"}, kSuccess, {{m.fpgaVolume + (pebble ? 8 : 0), 7}}},
        {{"--mcu_set_fpga_volume", "8", "9"}, kSuccess, {{m.fpgaVolume + 8, 9}}},
        {{"--mcu_set_fpga_volume", "9", "9"}, kFailure, {}},
        {{"--mcu_get_fpga_volume_detect", "3"},
         {"INFO[RIGMAN]: volume = (11, 250)"},
         {},
         {{m.fpgaMeter + (pebble ? 16 : 0), 11}, {m.fpgaMeter + (pebble ? 17 : 1), 250}}},
        {{"--mcu_get_fpga_volume_detect", "9"}, {"INFO[RIGMAN]: volume = (0, 0)"}, {}},
        // Commands these boards do not serve.
        {{"--mcu_sdi_vo_fps", "30"}, kFailure, {}},
        {{"--mcu_set_audio_mixer_mask", "0x1F"}, kFailure, {}},
        {{"--mcu_set_audio_mixer_volume", "0", "1"}, kFailure, {}},
        {{"--mcu_update_audio_mixer_volume", "1", "2"}, kFailure, {}},
        {{"--mcu_set_video_out_mode", "5", "0", "0", "0"}, kFailure, {}},
        {{"--mcu_set_noise_gate", "0", "1", "1"}, {}, {}},
        {{"--reg_read", "1", "2", "3"}, {"INFO[RIGMAN]: value = -1"}, {}},
    };
    // Cases whose offsets, conversions or support differ by kind. On DUNE the analog shift input
    // is itself cut to a byte, so 0x101 acts as input 1 and writes 126 and 127. Input 2 stores
    // only its first value, at 123, and input 3 reports success without writing.
    const std::vector<Case> own[] = {
        // DUNE
        {
            {{"--mcu_set_volume", "1", "128"}, kSuccess, {{89, 208}}},
            {{"--mcu_set_volume", "0", "300"}, kSuccess, {{89, 160}}},
            {{"--mcu_set_volume", "0", "0xFFFFFFFF"}, kFailure, {}},  // -1 has no table entry
            {{"--mcu_set_video_input", "0", "0x101"}, kSuccess, {{20, 1}}},
            {{"--mcu_set_video_input", "1", "1"}, kFailure, {}},  // one video slot
            {{"--mcu_set_analog_video_shift", "0", "0x134", "0x56"}, kSuccess, {{124, 0x34}, {125, 0x56}}},
            {{"--mcu_set_analog_video_shift", "0x101", "0x12", "0x1FE"}, kSuccess, {{126, 0x12}, {127, 0xFE}}},
            {{"--mcu_set_analog_video_shift", "2", "7", "9"}, kSuccess, {{123, 7}}},
            {{"--mcu_set_analog_video_shift", "3", "7", "9"}, kSuccess, {}},
        },
        // PEBBLE
        {
            {{"--mcu_set_volume", "1", "20"}, kSuccess, {{31, 25}}},
            {{"--mcu_set_volume", "2", "20"}, kSuccess, {{30, 148}}},
            {{"--mcu_set_volume", "0xFFFFFFFF", "20"}, kFailure, {}},
            {{"--mcu_set_video_input", "1", "0x101"}, kSuccess, {{25, 1}}},
            {{"--mcu_set_video_input", "2", "1"}, kFailure, {}},
            {{"--mcu_set_analog_video_shift", "0", "0x134", "0x56"}, kFailure, {}},
        },
        // MINI
        {
            {{"--mcu_set_volume", "3", "300"}, kSuccess, {{89, 44}}},
            {{"--mcu_set_video_input", "0", "1"}, kFailure, {}},
            {{"--mcu_set_analog_video_shift", "0", "0x134", "0x56"}, kFailure, {}},
        },
    };
    // The index follows the order of the lists in own, so a new kind needs its list and this
    // choice changed together.
    const std::vector<Case>& mine = own[dune ? 0 : pebble ? 1 : 2];
    cases.insert(cases.end(), mine.begin(), mine.end());
    run_cases(cases);
    // The lists for all three kinds hold commands the board does not serve, so this line must have
    // been logged by now.
    EXPECT_TRUE(daemon_logged(std::string("ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = ") + GetParam().code +
                              ", unexpected value"));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_set_mic_input", "0", "1"}).lines) << "still serving";
}

TEST_P(TwoInputBoard, LedsAtTheTickOrAtOnce) {
    start_daemon();
    watch_ticks();
    const Map& m = map();
    // Bytes per LED: 5 on PEBBLE and 8 on the others. Four PEBBLE LEDs make the 20 bytes of its
    // block, eight DUNE slots make 64.
    const int width = kind() == Kind::Pebble ? 5 : 8;
    Args args = {"--mcu_led", "4"};
    Bytes led;
    for (int i = 1; i <= width; ++i) {
        args.push_back(std::to_string(i));
        led.push_back((uint8_t)i);
    }
    // LED 4: DUNE's slot 7, MINI's slot 2, PEBBLE's LED 0 (index % 4).
    const int slot = kind() == Kind::Dune ? 7 : kind() == Kind::Mini ? 2 : 0;
    // DUNE gives 25 + 7 * 8 = 81, MINI 25 + 2 * 8 = 41 and PEBBLE 34 + 0 * 5 = 34.
    const int at = m.ledBlock + slot * width;

    // With the fill back in place, a write of the whole block can be told from a write of one LED:
    // the other slots turn to 0 in the first case and keep the fill in the second.
    fill_register_file();
    boardsim::clear_trace();
    // The start-up may have logged this line already, so the check below compares against a count
    // taken here.
    const size_t changes = count_prefix(daemon_log(), "DEBUG[RIGMAN]: LED states changed....");
    EXPECT_EQ(kSuccess, rigman(args).lines);
    if (kind() == Kind::Mini) {
        // No polling here on purpose: waiting would hide a write that came after the answer.
        EXPECT_EQ(file_with(at, led), register_file()) << "written before the answer";
        EXPECT_EQ(1u, writes_at(at));
    } else {
        ASSERT_TRUE(holds(at, led));
        // Two more ticks give a repeated write time to show up before the writes are counted.
        ASSERT_TRUE(ticks_pass(2));
        Bytes block(m.ledBytes, 0);
        std::copy(led.begin(), led.end(), block.begin() + slot * width);
        EXPECT_EQ(file_with(m.ledBlock, block), register_file()) << "the whole block";
        EXPECT_EQ(1u, writes_at(m.ledBlock)) << "once per change";
        EXPECT_EQ(changes + 1, count_prefix(daemon_log(), "DEBUG[RIGMAN]: LED states changed...."));

        // The same LED again changes nothing: nothing is sent.
        boardsim::clear_trace();
        EXPECT_EQ(kSuccess, rigman(args).lines);
        // An absent write can be shown only after the ticks that would have sent it have passed.
        ASSERT_TRUE(ticks_pass(2));
        EXPECT_EQ(0u, writes_at(m.ledBlock));
    }

    // The record's width is the number of values.
    args.pop_back();
    EXPECT_EQ(kFailure, rigman(args).lines);
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: on_req(N): req.u.mcu_led.argc = " + std::to_string(width - 1)));

    // The backlight property of another program.
    fill_register_file();
    boardsim::clear_trace();
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    ASSERT_GT(send_req(fd, property(0x401, backlight(0x20, 0))), 0);
    resp_t resp{};
    // The answer is an 8-byte header and 4 bytes of flags, and its id is the request's with 0x8000
    // set.
    ASSERT_EQ(12, recv_resp(fd, resp));
    EXPECT_EQ(0x8401u, resp.h.id);
    EXPECT_EQ(0, resp.u.flags);
    Bytes block;
    // The LED index held by each slot, in slot order. It agrees with the slots used above: LED 4
    // is in DUNE's slot 7 and MINI's slot 2.
    const std::vector<int> held = kind() == Kind::Dune     ? std::vector<int>{0, 1, 2, 3, 7, 6, 5, 4}
                                  : kind() == Kind::Pebble ? std::vector<int>{0, 1, 2, 3}
                                                           : std::vector<int>{6, 5, 4, 3, 0, 1, 2};
    // Each slot repeats one value across its width. DUNE's slot 4 holds LED 7, so registers 57 to
    // 64 all become 0x27.
    for (int k : held) block.insert(block.end(), width, (uint8_t)(0x20 + k));
    // Here MINI's write covers all eight slots, unlike its start-up reset, so the slot without an
    // LED turns to 0 instead of keeping the fill.
    if (kind() == Kind::Mini) block.insert(block.end(), 8, 0);  // slot 7
    // MINI has written by the time it answers, so only the boards that write at the tick need the
    // wait.
    if (kind() != Kind::Mini) {
        ASSERT_TRUE(holds(m.ledBlock, block));
    }
    EXPECT_EQ(file_with(m.ledBlock, block), register_file());
    EXPECT_EQ(1u, writes_at(m.ledBlock));
    close(fd);
}

}  // namespace
