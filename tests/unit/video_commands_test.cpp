// The video commands, from the client's command line to the MCU register
// file and back; the decoder and OLED commands on boards without them.
#include "board_command_test.h"
#include "video_commands.h"

using namespace __rigman_detail__;

namespace {

// run takes a command line through the client's parser, the daemon and the client's printer, and
// hands back the request, the answer and the lines of both sides in an Exchange. parse, execute
// and print do one of these stages each, for tests that alter a request or an answer in between.
class VideoCommands : public BoardCommandTest {};

// A request is its id, its payload size and then the payload. Proc amp has one word and four
// bytes, so its size is 8, and 300 is sent as 300 - 256 = 44. A rate is sent as the number itself,
// but the register gets a code: 30 becomes 2 and 60 becomes 0.
TEST_F(VideoCommands, SetterCommandsReachTheirRegisters) {
    const struct {
        std::vector<std::string> args;
        Bytes request;
        Lines daemon;
        int offset;
        Bytes written;
    } cases[] = {
        {{"--mcu_sdi_vo_fps", "30"}, words({0x10E, 4, 30}), {"DEBUG[RIGMAN]: SDI VO FPS = 30"}, 154, {2}},
        {{"--mcu_sdi_vo_fps", "0x3C"}, words({0x10E, 4, 60}), {"DEBUG[RIGMAN]: SDI VO FPS = 60"}, 154, {0}},
        // Input 1's four bytes, each the low byte of its number.
        {{"--mcu_set_video_proc_amp", "1", "128", "128", "128", "300"},
         words({0x116, 8, 1}, {128, 128, 128, 44}),
         {},
         30,
         {128, 128, 128, 44}},
    };
    for (const Package& board : kRevisions) {
        start(board);
        for (const auto& c : cases) {
            // Refilling before each command lets the comparison with file_with show a stray write
            // as well as a missing one, without traces of the case before.
            fill();
            Exchange x = run(c.args);
            EXPECT_EQ(c.request, wire(x.req)) << board.name;
            EXPECT_EQ(c.daemon, x.daemon) << board.name;
            // An answer's id is the request's with 0x8000 added, so 0x10E is answered as 0x810E;
            // the 12 bytes are id, size and flags.
            EXPECT_EQ(words({resp_id(x.req.h.id), 4, 0}), answer(x.resp, 12)) << board.name;
            EXPECT_EQ(file_with(c.offset, c.written), file()) << board.name << " " << c.args[0];
            EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, x.client) << board.name;
        }
    }
}

// The payload is five words, 20 bytes: the four numbers and then the mode again. With one number
// given, 0x107 still fills both mode words and the three between them are 0.
TEST_F(VideoCommands, OutputModeTakesFourNumbersAndSendsTheModeTwice) {
    const struct {
        std::vector<std::string> args;
        Bytes request;
    } cases[] = {
        {{"--mcu_set_video_out_mode", "5", "0", "0", "0"}, words({0x121, 20, 5, 0, 0, 0, 5})},
        {{"--mcu_set_video_out_mode", "0", "1920", "1080", "60"}, words({0x121, 20, 0, 1920, 1080, 60, 0})},
        // Numbers past the fourth are ignored, missing ones sent as 0.
        {{"--mcu_set_video_out_mode", "3", "1", "2", "3", "4", "junk"}, words({0x121, 20, 3, 1, 2, 3, 3})},
        {{"--mcu_set_video_out_mode", "0x107"}, words({0x121, 20, 0x107, 0, 0, 0, 0x107})},
    };
    start(kWren4HdmiV14);
    for (const auto& c : cases) {
        fill();
        Exchange x = run(c.args);
        EXPECT_EQ(c.request, wire(x.req));
        // The mode travels and is logged whole, but the register takes its low byte: 0x107 is
        // logged as 263 and stored as 7.
        const uint32_t mode = x.req.u.mcu_set_video_out_mode.mode;
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: VideoOutMode = " + std::to_string(mode)}, x.daemon);
        EXPECT_EQ(file_with(154, {static_cast<uint8_t>(mode)}), file());
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, x.client);
    }
}

// The client can't know what the board supports, so the request is still built and sent in full,
// and it is the daemon that answers -1. Values such as 0x101 and 0x1FF therefore have to appear
// uncut in the request.
TEST_F(VideoCommands, BoardsWithoutTheFunctionAnswerFailure) {
    const struct {
        const Package* board;
        std::vector<std::string> args;
        Bytes request;
    } cases[] = {
        // Only V14 has an output mode.
        {&kWren4HdmiV13, {"--mcu_set_video_out_mode", "5", "0", "0", "0"}, words({0x121, 20, 5, 0, 0, 0, 5})},
        {&kWren4HdmiV14, {"--mcu_set_analog_video_shift", "0", "0x134", "0x56"}, words({0x10F, 12, 0, 0x134, 0x56})},
        {&kWren4HdmiV14, {"--mcu_set_video_input", "3", "0x101"}, words({0x110, 8, 3, 0x101})},
        {&kWren4HdmiV14, {"--reg_write", "1", "2", "0x4D", "0x1FF"}, words({0x11D, 16, 1, 2, 0x4D, 0x1FF})},
        {&kWren4Hdmi, {"--mcu_sdi_vo_fps", "30"}, words({0x10E, 4, 30})},
        {&kWren4Hdmi, {"--mcu_set_video_proc_amp", "0", "1", "2", "3", "4"}, words({0x116, 8, 0}, {1, 2, 3, 4})},
    };
    for (const auto& c : cases) {
        start(*c.board);
        Exchange x = run(c.args);
        EXPECT_EQ(c.request, wire(x.req)) << c.args[0];
        EXPECT_EQ(Lines{no_function(c.board->code)}, x.daemon) << c.args[0];
        // The flags word 0xFFFFFFFF is the -1 that the client prints below.
        EXPECT_EQ(words({resp_id(x.req.h.id), 4, 0xFFFFFFFF}), answer(x.resp, 12)) << c.args[0];
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, x.client);
        // An empty list of written bytes stands for an untouched register file: the refusal comes
        // before any write.
        EXPECT_EQ(file_with(0, {}), file()) << c.args[0];
    }
}

TEST_F(VideoCommands, OutputRateOfBoardsThatCannot) {
    start(kWren4HdmiV14);
    req_t req{};
    ASSERT_TRUE(parse({"--mcu_sdi_vo_fps", "30"}, req));
    const struct {
        uint32_t board;
        std::string line;
    } cases[] = {
        {0x0004E151, "ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = 0x0004E151, not support this funciton"},
    };
    for (const auto& c : cases) {
        // Only the board type changes; the package started above stays in place. The refusal
        // therefore comes from on_req's own look at the type, with a message that differs from the
        // one for a package without the function.
        TARN_BOARD_TYPE = c.board;
        resp_t resp;
        EXPECT_EQ(Lines{c.line}, execute(req, resp));
        EXPECT_EQ(-1, resp.u.flags);
    }
    EXPECT_EQ(file_with(0, {}), file());
}

// The answer has one word, the value, so a failed read looks the same as a register value of -1.
TEST_F(VideoCommands, RegisterReadWithoutDecodersAnswersMinusOne) {
    start(kWren4HdmiV14);
    Exchange x = run({"--reg_read", "0", "1", "0x10"});
    EXPECT_EQ(words({0x11C, 12, 0, 1, 0x10}), wire(x.req));
    EXPECT_EQ(Lines{no_function(0x0004E138)}, x.daemon);
    EXPECT_EQ(words({0x811C, 4, 0xFFFFFFFF}), answer(x.resp, 12));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: value = -1"}, x.client);
    // No board here yields a real value, so one is put into the answer by hand to check the
    // printer: 0x2A prints as 42.
    x.resp.u.reg_read.value = 0x2A;
    EXPECT_EQ(Lines{"INFO[RIGMAN]: value = 42"}, print(x.resp));
}

// Unlike the commands above, these pass false to run and expect nothing printed by the client,
// although the daemon still fills in an answer. Its payload is 76 bytes, three words and a data
// area of 64, whatever the number of bytes asked for.
TEST_F(VideoCommands, OledCommandsCloseTheConnectionOnOtherBoards) {
    start(kWren4HdmiV14);
    Exchange set = run({"--xxx_oled_set_property", "2", "0", "1", "2", "3"}, false);
    // Size 15 is three words, 12 bytes, and the three data bytes; the count in the third word is
    // taken from the number of arguments.
    EXPECT_EQ(words({0x50A, 15, 2, 0, 3}, {1, 2, 3}), wire(set.req));
    EXPECT_EQ(Lines{no_function(0x0004E138)}, set.daemon);
    EXPECT_EQ(words({0x850A, 76, 0xFFFFFFFF}), answer(set.resp, 12));
    EXPECT_TRUE(set.client.empty());

    Exchange get = run({"--xxx_oled_get_property", "2", "0", "4"}, false);
    EXPECT_EQ(words({0x50B, 12, 2, 0, 4}), wire(get.req));
    EXPECT_EQ(Lines{no_function(0x0004E138)}, get.daemon);
    EXPECT_EQ(0x850Bu, get.resp.h.id);
    EXPECT_EQ(76u, get.resp.h.payload_size);
    EXPECT_EQ(0u, get.resp.u.xxx_oled_property.count);
    EXPECT_TRUE(get.client.empty());
    EXPECT_TRUE(boardsim::trace_lines().empty()) << "no transfer";

    // Thirty-one data bytes at most.
    std::vector<std::string> args = {"--xxx_oled_set_property", "2", "0"};
    // The command and its two numbers take three places, so 34 arguments carry 31 data bytes and
    // data[30] is the last. The 35th argument makes the parser refuse the whole line.
    args.resize(3 + 31, "7");
    req_t req{};
    ASSERT_TRUE(parse(args, req));
    EXPECT_EQ(12u + 31, req.h.payload_size);
    EXPECT_EQ(31u, req.u.xxx_oled_property.count);
    EXPECT_EQ(7, req.u.xxx_oled_property.data[30]);
    args.push_back("7");
    EXPECT_FALSE(parse(args, req));
}

TEST_F(VideoCommands, OledReadPrintsTheBytesItGot) {
    resp_t resp{};
    // The printer checks the answer's id before it reads the payload, so a hand-made answer needs
    // its header too.
    resp.h = {0x850B, 76};
    resp.u.xxx_oled_property.count = 4;
    const uint8_t data[4] = {9, 0, 255, 17};
    memcpy(resp.u.xxx_oled_property.data, data, 4);
    EXPECT_EQ((Lines{"INFO[RIGMAN]: [0] = 9", "INFO[RIGMAN]: [1] = 0", "INFO[RIGMAN]: [2] = 255",
                     "INFO[RIGMAN]: [3] = 17"}),
              print(resp));
    // A count read as negative shows nothing; one past the data area shows the area only.
    resp.u.xxx_oled_property.count = 0xFFFFFFFF;
    EXPECT_TRUE(print(resp).empty());
    resp.u.xxx_oled_property.count = 1000;
    // One line is printed for each byte, so 64 lines mean that the loop stopped at the end of the
    // data area and not at 1000.
    EXPECT_EQ(64u, print(resp).size());
}

TEST_F(VideoCommands, OledByteCountsBeyondTheDataAreaAreRefused) {
    start(kWren4HdmiV14);
    req_t req{};
    Lines log;
    // 64 is the size of the data area, so 65 is the first count to be refused and 64 the last to
    // pass. The parser stops it before anything is sent.
    EXPECT_FALSE(parse({"--xxx_oled_get_property", "2", "0", "65"}, req, &log));
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_parse(N): count = 65, unexpected value"}, log);
    EXPECT_TRUE(parse({"--xxx_oled_get_property", "2", "0", "64"}, req));

    // Other programs' requests: answered with failure, the connection kept.
    const struct {
        uint32_t id, payload_size, count;
        std::string line;
    } cases[] = {
        {0x50B, 12, 65, "req.u.xxx_oled_property.count = 65, unexpected value"},
        {0x50A, 12 + 64, 65, "req.u.xxx_oled_property.count = 65, unexpected value"},
        {0x50A, 12 + 3, 4, "req.h.payload_size = 15, unexpected value"},
        {0x50B, 8, 1, "req.h.payload_size = 8, unexpected value"},
    };
    // The first two sizes are acceptable, so the count of 65 is what gets refused; in the second,
    // 12 + 65 would also exceed the payload, yet the count is named, so it is checked first. The
    // third announces 4 bytes but brings 15 - 12 = 3, and the last is shorter than the three fixed
    // words.
    for (const auto& c : cases) {
        req = req_t{};
        req.h = {c.id, c.payload_size};
        req.u.xxx_oled_property.count = c.count;
        resp_t resp;
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_req(N): " + c.line}, execute(req, resp));
        EXPECT_EQ(resp_id(c.id), resp.h.id);
        EXPECT_EQ(76u, resp.h.payload_size);
        // The two commands report failure differently: a write answers flags of -1, a read answers
        // a count of 0 so that the client prints no bytes.
        if (c.id == 0x50A)
            EXPECT_EQ(-1, resp.u.flags);
        else
            EXPECT_EQ(0u, resp.u.xxx_oled_property.count);
    }
}

// Each size is one word too small, except for proc amp, which lacks a single byte (7 of 8). Some
// of these commands have no function on this board, yet the size is what gets reported, so the
// size check has to come before the look-up of the function.
TEST_F(VideoCommands, ShortRequestsAreRefusedUnread) {
    start(kWren4HdmiV14);
    const struct {
        std::vector<std::string> args;
        uint32_t short_size;
    } cases[] = {
        {{"--mcu_sdi_vo_fps", "30"}, 0},
        {{"--mcu_set_analog_video_shift", "0", "1", "2"}, 8},
        {{"--mcu_set_video_input", "1", "2"}, 4},
        {{"--mcu_set_video_proc_amp", "1", "2", "3", "4", "5"}, 7},
        {{"--reg_read", "1", "2", "3"}, 8},
        {{"--reg_write", "1", "2", "3", "4"}, 12},
        {{"--mcu_set_video_out_mode", "5", "0", "0", "0"}, 16},
    };
    for (const auto& c : cases) {
        req_t req{};
        ASSERT_TRUE(parse(c.args, req));
        // The payload itself stays complete and valid; only the size in the header is cut, so
        // nothing else can cause the refusal.
        req.h.payload_size = c.short_size;
        resp_t resp;
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_req(N): req.h.payload_size = " + std::to_string(c.short_size) +
                        ", unexpected value"},
                  execute(req, resp))
            << c.args[0];
        EXPECT_EQ(resp_id(req.h.id), resp.h.id);
        // The register value sits in the same word of the answer as flags, so one check serves
        // reads and writes alike.
        EXPECT_EQ(-1, resp.u.flags) << "flags, or the register value";
        EXPECT_EQ(file_with(0, {}), file()) << c.args[0];
    }
}

// A number has to use up its whole word: trailing letters, a sign, a bare 0x and a space inside
// are refused. Words are taken in order and the first bad one is named, so chip is reported
// although x and y are bad too.
TEST_F(VideoCommands, ParseFailuresNameTheWordAndSendNothing) {
    const struct {
        std::vector<std::string> args;
        const char* word;
    } cases[] = {
        {{"--mcu_sdi_vo_fps", "30fps"}, "30fps"},
        {{"--mcu_set_analog_video_shift", "0", "h", "2"}, "h"},
        {{"--mcu_set_video_input", "1", "-2"}, "-2"},
        {{"--mcu_set_video_proc_amp", "1", "2", "3", "4", "0x"}, "0x"},
        {{"--reg_read", "chip", "x", "y"}, "chip"},
        {{"--reg_write", "1", "2", "3", "v"}, "v"},
        {{"--mcu_set_video_out_mode", "5", "1920", "10 80"}, "10 80"},
        {{"--xxx_oled_set_property", "2", "0", "1", "z"}, "z"},
        {{"--xxx_oled_get_property", "2", "0xZ", "4"}, "0xZ"},
    };
    for (const auto& c : cases) {
        req_t req{};
        Lines log;
        EXPECT_FALSE(parse(c.args, req, &log)) << c.args[0];
        EXPECT_EQ(Lines{std::string("ERROR[RIGMAN]: on_parse(N): failed to parse ") + c.word + " to number"}, log);
    }
}

// Most printers get the id of a closely related answer, such as 0x811D of the register write for
// the register read, so a check that is too loose or mixed up between the two would show. They are
// called directly, because the switch would pick the printer by id.
TEST_F(VideoCommands, PrintersRefuseOtherAnswers) {
    const struct {
        command_fn on_resp;
        uint32_t answer;
    } printers[] = {
        {on_mcu_sdi_vo_fps::on_resp, 0x810F},      {on_mcu_set_analog_video_shift::on_resp, 0x810E},
        {on_mcu_set_video_input::on_resp, 0x8116}, {on_mcu_set_video_proc_amp::on_resp, 0x8110},
        {on_reg_read::on_resp, 0x811D},            {on_reg_write::on_resp, 0x811C},
        {on_mcu_set_video_out_mode::on_resp, 1},   {on_xxx_old_set_property::on_resp, 0x850B},
        {on_xxx_old_get_property::on_resp, 0x850A},
    };
    for (const auto& p : printers) {
        req_t req{};
        resp_t resp{};
        resp.h.id = p.answer;
        char line[80];
        snprintf(line, sizeof line, "ERROR[RIGMAN]: on_resp(N), resp.h.id = 0x%X, unexpected value", p.answer);
        EXPECT_EQ(Lines{line}, without_source_lines(logged([&] { EXPECT_FALSE(p.on_resp(req, resp)); })));
    }
}

}  // namespace
