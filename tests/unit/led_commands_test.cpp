// The LED, key and property commands, from the client's command line (or the
// property record another program sends) to the MCU register file and back.
#include "board_command_test.h"
#include "led_commands.h"

using namespace __rigman_detail__;

namespace {

class LedCommands : public BoardCommandTest {};

// The same command runs on each revision because the slot address must not depend on the board:
// slot 5 of eight bytes starts at register 44 + 5 * 8 = 84.
TEST_F(LedCommands, LedCommandSetsOneSlotOnEachRevision) {
    for (const Package& board : kRevisions) {
        start(board);
        Exchange x = run({"--mcu_led", "5", "1", "2", "3", "4", "5", "6", "7", "0x1FF"});
        // The 20 payload bytes are the index word, the count word, eight value bytes and the
        // no-response word, which the command line leaves at 0. 0x1FF keeps only its low byte,
        // 0xFF.
        EXPECT_EQ(words({0x108, 20, 5, 8}, {1, 2, 3, 4, 5, 6, 7, 0xFF, 0, 0, 0, 0}), wire(x.req)) << board.name;
        EXPECT_TRUE(x.daemon.empty()) << board.name;
        // An answer carries the request's id with 0x8000 added, then a size of 4 and the flags
        // word, 12 bytes together.
        EXPECT_EQ(words({0x8108, 4, 0}), answer(x.resp, 12)) << board.name;
        EXPECT_EQ(file_with(44 + 5 * 8, {1, 2, 3, 4, 5, 6, 7, 0xFF}), file()) << board.name;
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, x.client) << board.name;
    }
}

TEST_F(LedCommands, LedCommandRefusesWhatTheBoardCannotTake) {
    start(kWren4HdmiV14);
    const struct {
        std::vector<std::string> args;
        Lines daemon;
    } cases[] = {
        // The board's LEDs have eight values.
        {{"--mcu_led", "2", "1", "0", "0", "0", "0"},
         {"ERROR[RIGMAN]: on_req(N): req.u.mcu_led.argc = 5, unexpected value"}},
        // Past the thirteen slots lie the volumes.
        {{"--mcu_led", "13", "1", "2", "3", "4", "5", "6", "7", "8"},
         {"ERROR[RIGMAN]: SetLED(N): unexpected value, index = 13", "ERROR[RIGMAN]: on_req(N): SetLED failed"}},
    };
    // The two refusals happen at different depths: a wrong count is stopped in on_req, while a
    // wrong index gets as far as SetLED and so logs two lines. The client sees flags = -1 both
    // times.
    for (const auto& c : cases) {
        Exchange x = run(c.args);
        EXPECT_EQ(c.daemon, x.daemon);
        EXPECT_EQ(-1, x.resp.u.flags);
        EXPECT_EQ(file_with(0, {}), file()) << "nothing written";
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, x.client);
    }

    // Index and count are valid here, so the write is attempted and fails on the bus. SetLED adds
    // no line of its own for that, and the daemon's line is the only trace.
    boardsim::set_i2c_nak(0x64);
    Exchange x = run({"--mcu_led", "0", "1", "2", "3", "4", "5", "6", "7", "8"});
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_req(N): SetLED failed"}, x.daemon);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, x.client);
}

TEST_F(LedCommands, ParseFailuresNameTheWordAndSendNothing) {
    const struct {
        std::vector<std::string> args;
        Lines log;
    } cases[] = {
        {{"--mcu_led", "x1", "1"}, {"ERROR[RIGMAN]: on_parse(N): failed to parse x1 to number"}},
        {{"--mcu_led", "1", "1", "abc", "0x1G"}, {"ERROR[RIGMAN]: on_parse(N): failed to parse abc to number"}},
        // An index and no value, or nine values: no such option.
        {{"--mcu_led", "1"}, {}},
        {{"--mcu_led", "1", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, {}},
        {{"--mcu_key_status", "1"}, {}},
    };
    // Parsing stops at the first bad word: with abc and 0x1G on one command line, only abc is
    // named. A wrong number of words fails without any log line.
    for (const auto& c : cases) {
        req_t req{};
        Lines log;
        EXPECT_FALSE(parse(c.args, req, &log)) << ::testing::PrintToString(c.args);
        EXPECT_EQ(c.log, log);
    }
}

TEST_F(LedCommands, BoardsWithoutTheFunctionAnswerFailure) {
    start(kWren4HdmiV14);
    req_t led{};
    // Five values are enough to parse, since the count is judged by the board's handler and not by
    // the parser.
    ASSERT_TRUE(parse({"--mcu_led", "2", "1", "0", "0", "0", "0"}, led));
    req_t keys{};
    ASSERT_TRUE(parse({"--mcu_key_status"}, keys));
    EXPECT_EQ(words({0x109, 4, 0}), wire(keys));
    // WREN4HDMI has neither; CORALNDIPOES_V11 has keys and LEDs that no command reaches.
    for (uint32_t board : {0x0004E134u, 0x0004E13Fu}) {
        // Only the board type changes, with no new start, so the register file filled at the
        // beginning can be checked once after the loop. The five LED values draw no complaint
        // about their count here; the line is about the board.
        TARN_BOARD_TYPE = board;
        resp_t resp;
        EXPECT_EQ(Lines{no_function(board)}, execute(led, resp));
        EXPECT_EQ(-1, resp.u.flags);
        EXPECT_EQ(Lines{no_function(board)}, execute(keys, resp));
        // A key answer has no flags word to hold -1, so failure is sent as 16 bytes of 0xFF, 24
        // bytes with the header.
        EXPECT_EQ(words({0x8109, 16}, Bytes(16, 0xFF)), answer(resp, 24));
    }
    EXPECT_EQ(file_with(0, {}), file());
}

TEST_F(LedCommands, KeyStatusOfABoardWithoutKeysIsAllFF) {
    start(kWren4HdmiV14);
    Exchange x = run({"--mcu_key_status"});
    // The daemon reports the lack of keys, but the client prints two ordinary rows of 0xFF and no
    // error.
    EXPECT_EQ(Lines{no_function(0x0004E138)}, x.daemon);
    const std::string ff = "[ 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF ]";
    EXPECT_EQ((Lines{"INFO[RIGMAN]: key_status[0..8] = " + ff, "INFO[RIGMAN]: key_status[8..16] = " + ff}), x.client);

    // The printer shows the bytes as they came, in two rows of eight.
    for (int i = 0; i < 16; ++i) x.resp.u.mcu_key_status[i] = static_cast<uint8_t>(i);
    EXPECT_EQ((Lines{"INFO[RIGMAN]: key_status[0..8] = [ 0x00 0x01 0x02 0x03 0x04 0x05 0x06 0x07 ]",
                     "INFO[RIGMAN]: key_status[8..16] = [ 0x08 0x09 0x0A 0x0B 0x0C 0x0D 0x0E 0x0F ]"}),
              print(x.resp));
}

TEST_F(LedCommands, BacklightPropertyFillsTheLedBlock) {
    const Bytes slots = backlight_slots(0);
    for (const Package& board : kRevisions) {
        start(board);
        req_t req = property(0x401, backlight(0, 0));
        resp_t resp;
        EXPECT_TRUE(execute(req, resp).empty());
        EXPECT_EQ(words({0x8401, 4, 0}), answer(resp, 12)) << board.name;
        EXPECT_EQ(file_with(44, slots), file()) << board.name;

        // With the closing word set it is applied alike and not answered.
        fill();
        // The register file has just been filled afresh, so the block found below can only come
        // from this second request.
        req = property(0x401, backlight(0, 1));
        EXPECT_TRUE(execute(req, resp).empty());
        // An id of 0 marks a response that was never filled in, meaning that nothing is sent back.
        EXPECT_EQ(0u, resp.h.id) << board.name;
        EXPECT_EQ(file_with(44, slots), file()) << board.name;
    }
}

TEST_F(LedCommands, LedBlockPropertyServesOnlyTheFirstGeneration) {
    TARN_PROPERTY_WREN4SDI_LED_IN leds;
    // Each LED holds five copies of its number plus one, which makes its place in the register
    // file recognisable.
    for (int k = 0; k < 5; ++k) memset(leds.led[k].value, k + 1, 5);
    req_t req = property(0x400, leds);
    start(kWren4Hdmi);
    resp_t resp;
    EXPECT_TRUE(execute(req, resp).empty());
    EXPECT_EQ(words({0x8400, 4, 0}), answer(resp, 12));
    Bytes slots;
    // The property's order is not the slots' order: the second slot, registers 49 to 53, holds 5,
    // the value of led[4].
    for (int held : {1, 5, 4, 2, 3}) slots.insert(slots.end(), 5, static_cast<uint8_t>(held));
    EXPECT_EQ(file_with(44, slots), file());

    // WREN4HDMIQL shares the package, not the request.
    fill();
    TARN_BOARD_TYPE = 0x0004E144;
    EXPECT_EQ(Lines{no_function(0x0004E144)}, execute(req, resp));
    EXPECT_EQ(words({0x8400, 4, 0xFFFFFFFF}), answer(resp, 12));
    EXPECT_EQ(file_with(0, {}), file());
}

// The mask is not stored as it was sent: 0x1F is logged unchanged, yet register 153 receives 0x8F,
// on each revision alike.
TEST_F(LedCommands, MixerPropertyReachesTheMixerRegister) {
    for (const Package& board : kRevisions) {
        start(board);
        req_t req = property(0x402, TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN{0x1F});
        resp_t resp;
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: Audio Mixer Mask = 0000001f"}, execute(req, resp));
        EXPECT_EQ(words({0x8402, 4, 0}), answer(resp, 12)) << board.name;
        EXPECT_EQ(file_with(153, {0x8F}), file()) << board.name;
    }
}

TEST_F(LedCommands, PropertyFailuresAnswerMinusOne) {
    start(kWren4HdmiV14);
    // The WREN4_V11 LED block: no board of ours.
    TARN_PROPERTY_WREN4_LED_VALUE wren4 = {};
    const struct {
        req_t req;
        Lines daemon;
    } cases[] = {
        {property(0x403, wren4), {no_function(0x0004E138)}},
        {property(0x400, TARN_PROPERTY_WREN4SDI_LED_IN{}), {no_function(0x0004E138)}},
    };
    for (auto c : cases) {
        resp_t resp;
        EXPECT_EQ(c.daemon, execute(c.req, resp));
        // Failures keep the id that belongs to the request, so a sender can still match the
        // answer.
        EXPECT_EQ(resp_id(c.req.h.id), resp.h.id);
        EXPECT_EQ(-1, resp.u.flags);
    }

    // This request suits the board, so the failure comes from the bus and SetLEDStatus logs it.
    boardsim::set_i2c_nak(0x64);
    req_t req = property(0x401, backlight(0, 0));
    resp_t resp;
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetLEDStatus(N): mcu.Write failed"}, execute(req, resp));
    EXPECT_EQ(-1, resp.u.flags);
}

TEST_F(LedCommands, ShortRequestsAreRefusedUnread) {
    start(kWren4HdmiV14);
    req_t led{};
    ASSERT_TRUE(parse({"--mcu_led", "0", "1", "2", "3", "4", "5", "6", "7", "8"}, led));
    const struct {
        req_t req;
        uint32_t short_size;
    } cases[] = {
        {led, 16},  // the no-response flag is missing: answered
        {property(0x400, TARN_PROPERTY_WREN4SDI_LED_IN{}), 24},
        {property(0x401, backlight(0, 1)), 104},  // without its closing word: answered
        {property(0x402, TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN{0x1F}), 0},
        {property(0x403, TARN_PROPERTY_WREN4_LED_VALUE{}), 24},
    };
    for (auto c : cases) {
        // Only the size in the header shrinks; the body still holds valid data, so a handler that
        // read it anyway would change the register file. The LED command needs 20 bytes and claims
        // 16. The backlight row asks for silence, but that word lies beyond its 104 bytes and does
        // not count.
        c.req.h.payload_size = c.short_size;
        resp_t resp;
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_req(N): req.h.payload_size = " + std::to_string(c.short_size) +
                        ", unexpected value"},
                  execute(c.req, resp));
        EXPECT_EQ(resp_id(c.req.h.id), resp.h.id);
        EXPECT_EQ(-1, resp.u.flags);
        EXPECT_EQ(file_with(0, {}), file());
    }
}

TEST_F(LedCommands, NoResponseFlagOfTheLedRequestSilencesTheAnswer) {
    start(kWren4HdmiV12);
    req_t req{};
    ASSERT_TRUE(parse({"--mcu_led", "1", "8", "7", "6", "5", "4", "3", "2", "1"}, req));
    // The parser leaves this word at 0, so it is set by hand. The write still happens, at slot 1,
    // register 44 + 8 = 52.
    req.u.mcu_led.no_response = 1;
    resp_t resp;
    EXPECT_TRUE(execute(req, resp).empty());
    EXPECT_EQ(0u, resp.h.id);
    EXPECT_EQ(file_with(52, {8, 7, 6, 5, 4, 3, 2, 1}), file());
}

TEST_F(LedCommands, PrintersRefuseOtherAnswers) {
    resp_t resp{};
    // Each printer gets the other one's answer: a key-status id goes to the LED printer, then an
    // LED id to the key printer.
    resp.h.id = 0x8109;
    req_t req{};
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_resp(N), resp.h.id = 0x8109, unexpected value"},
              without_source_lines(logged([&] { EXPECT_FALSE(on_mcu_led::on_resp(req, resp)); })));
    resp.h.id = 0x8108;
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_resp(N), resp.h.id = 0x8108, unexpected value"},
              without_source_lines(logged([&] { EXPECT_FALSE(on_mcu_key_status::on_resp(req, resp)); })));

    // No option builds a property request; its parser and printer are never reached.
    for (uint32_t id : {0x8400u, 0x8401u, 0x8402u, 0x8403u}) {
        resp.h.id = id;
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_resp(N): reach unexpectedly"}, print(resp, false));
    }
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_parse(N): reach unexpectedly"},
              without_source_lines(logged([&] { EXPECT_FALSE(on_tarn_property_wren4_led::on_parse(req, resp)); })));
}

}  // namespace
