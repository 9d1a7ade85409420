// The README's examples that show a command and what it does, run as they
// stand (the example root replaced by the test's, build/sim/ by this build's
// programs, other commands through the shell), and the effect that the README
// states checked: pinpoke driving, reading and seeing a raised input,
// siminput, the WREN8TVI_V10 decoders' files that simroot writes, the board
// each example line is served as, simroot on a directory that holds files,
// numbers cut to a byte, an empty polling period, and the OLED commands on a
// board without the panel.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "boardsim/backdoor.h"
#include "boardsim/gpio_backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "readme.h"
#include "register_changes.h"
#include "sim_test.h"

namespace {

const std::string kExampleRoot = "/tmp/rigman-sim.Ab12Cd", kExampleClone = "/home/me/rigman";

// The lines of the README's indented block that holds a line with word.
Lines example_block(const std::string& word) {
    for (const Lines& block : indented_blocks(readme()))
        for (const std::string& line : block)
            if (line.find(word) != std::string::npos) return block;
    return Lines{};
}

// The README's paragraph that begins with lead, as one line.
std::string paragraph(const std::string& lead) {
    const std::string text = readme();
    const size_t at = text.find(lead);
    std::string found = at == std::string::npos ? "" : text.substr(at, text.find("\n\n", at) - at);
    std::replace(found.begin(), found.end(), '\n', ' ');
    return found;
}

int number(const std::string& word) { return static_cast<int>(std::stoul(word, nullptr, 0)); }

std::string comment_of(const std::string& line) {
    const size_t at = line.find("   # ");
    return at == std::string::npos ? "" : line.substr(at + 5);
}

// Whether some line of the output ends with text.
bool shows(const Lines& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0) return true;
    return false;
}

class ReadmeExamples : public DaemonTest {
protected:
    ProgramRun run_example(const std::string& example) {
        // A program of the example clone, quoted as scripts/sim_board prints it, is this build's.
        std::string line = std::regex_replace(example.substr(0, example.find("   # ")),
                                              std::regex("'" + kExampleClone + "/(build/sim/[^']*)'"), "$1");
        for (size_t at; (at = line.find(kExampleRoot)) != std::string::npos;) line.replace(at, kExampleRoot.size(), root_);
        static const std::regex program(R"(\s*(?:RIGMAN_SIM_ROOT=(\S+) )?build/sim/(\S+)(.*))");
        std::smatch m;
        if (!std::regex_match(line, m, program)) return run_command({"/bin/sh", "-c", line});
        std::vector<std::string> args, env;
        std::istringstream words(m[3].str());
        for (std::string w; words >> w;) args.push_back(w);
        if (m[1].matched) env.push_back("RIGMAN_SIM_ROOT=" + m[1].str());
        return run_program(m[2].str(), args, env);
    }

    // simroot DIR LINE on a directory in the test's root; its output.
    std::string simroot(const std::string& name, const std::string& line) {
        return run_program("boardsim/simroot", {root_ + "/" + name, line}).out;
    }

    // An input as the daemon reports it once it shows text (or as it last did).
    std::string input_until(const std::string& text, int input = 0) {
        std::string got;
        eventually([&] {
            const Lines lines = rigman({"--tarn_input_format", std::to_string(input)}).lines;
            got = lines.empty() ? "" : lines[0];
            return got.find(text) != std::string::npos;
        });
        return got;
    }
};

TEST_F(ReadmeExamples, PinpokeDrivesAPinReadsOneAndSeesItRaised) {
    const Lines block = example_block("build/sim/pinpoke/pinpoke");
    ASSERT_GE(block.size(), 4u);
    ASSERT_NE(std::string::npos, block[0].find("cmake --build --preset sim --target pinpoke"));
    for (size_t i = 1; i < block.size(); ++i) {
        const std::string& line = block[i];
        const ProgramRun run = run_example(line);
        EXPECT_EQ(0, run.status) << line;
        const std::string said = comment_of(line);
        std::smatch m;
        if (std::regex_search(said, m, std::regex(R"(group (\d+), pin (\d+) driven (high|low))")))
            EXPECT_EQ(m[3] == "high" ? 1 : 0, boardsim::gpio_driven_level(std::stoi(m[1]), std::stoi(m[2]))) << line;
        else if (std::regex_search(said, m, std::regex(R"re("(Input: \d+)")re")))
            EXPECT_TRUE(shows(run.lines, m[1])) << line << "\n" << run.out;
        else
            EXPECT_NE(std::string::npos, said.find("raised")) << "an example whose effect is not checked: " << line;
    }
}

TEST_F(ReadmeExamples, SiminputSetsTheInputItNames) {
    Lines block = example_block("build/sim/boardsim/siminput");
    ASSERT_FALSE(block.empty());
    std::string example;
    for (const std::string& line : block)
        if (line.find("build/sim/boardsim/siminput") != std::string::npos) example = line;
    std::smatch m;
    const std::string said = comment_of(example);
    ASSERT_TRUE(std::regex_search(said, m, std::regex(R"(input 0 carries (\d+) x (\d+) (progressive|interlaced) at (\d+))")))
        << example;
    start_daemon();
    ASSERT_EQ(0, run_example(example).status) << example;
    const std::string want = m[1].str() + " x " + m[2].str() + " x " + (m[3] == "interlaced" ? "1" : "0") + " x " +
                             m[4].str() + ".00";
    EXPECT_NE(std::string::npos, input_until(want).find(want)) << want;
}

TEST_F(ReadmeExamples, TheDecodersFilesOfAWren8TviRootAreReadAsTheReadmeSays) {
    const std::string text = paragraph("On a WREN8TVI_V10 root");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        text, m, std::regex(R"(`simroot` writes them as the board is with no camera: `([^`]+)` on four lines, and `([^`]+)` on four)")))
        << text;
    const std::string no_camera[] = {m[1], m[2]};
    ASSERT_EQ(0, make_board({"WREN8TVI_V10"}).status);
    const std::string modes = root_ + "/sim/tp2823/video_mode", losses = root_ + "/sim/tp2823/video_loss";
    std::string file;
    int i = 0;
    for (const std::string& path : {modes, losses}) {
        ASSERT_TRUE(boardsim::read_file(path, &file)) << path;
        const std::string& line = no_camera[i++];
        EXPECT_EQ(line + "\n" + line + "\n" + line + "\n" + line + "\n", file) << path;
    }
    start_daemon();
    for (int input = 0; input < 8; ++input)
        EXPECT_EQ(Lines{"INFO[RIGMAN]: CH0" + std::to_string(input) + ": NO SIGNAL"},
                  rigman({"--tarn_input_format", std::to_string(input)}).lines);

    // Each mode the README names, on input 0 (chip 0, channel 0) with its camera connected.
    std::map<int, std::string> formats;  // mode: the format the daemon reports
    const std::regex mode(R"((\d) is (\d+) x (\d+) at (\d+))");
    for (std::sregex_iterator it(text.begin(), text.end(), mode), end; it != end; ++it) {
        boardsim::write_file(modes, (*it)[1].str() + "\n");
        boardsim::write_file(losses, "0\n");
        const std::string want = (*it)[2].str() + " x " + (*it)[3].str() + " x 0 x " + (*it)[4].str() + ".00";
        formats[std::stoi((*it)[1])] = want;
        EXPECT_NE(std::string::npos, input_until(want).find(want)) << it->str();
    }
    EXPECT_EQ(6u, formats.size());
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"((\d) and (\d) are no signal)"))) << text;
    for (int k : {1, 2}) {
        boardsim::write_file(modes, "0\n");
        input_until("1280 x 720");
        boardsim::write_file(modes, m[k].str() + "\n");
        EXPECT_EQ("INFO[RIGMAN]: CH00: NO SIGNAL", input_until("NO SIGNAL")) << m[k];
    }

    // A word after 0X, and lines that end in CR LF: chip 0's first word is
    // input 0, its last (before the CR) input 3.
    const std::vector<std::string> hex = statement(text, R"(hex after `0x` or `0X` \(`0x\w+`, `(0X\w+)`\))");
    ASSERT_EQ(2u, hex.size());
    statement(text, "a line may end in CR LF");
    boardsim::write_file(modes, hex[1] + " 7 7 " + hex[1] + "\r\n7 7 7 7\r\n");
    boardsim::write_file(losses, "0 1 1 0\r\n1 1 1 1\r\n");
    const std::string want = formats[number(hex[1]) & 7];
    ASSERT_FALSE(want.empty()) << hex[1];
    for (int input : {0, 3}) EXPECT_NE(std::string::npos, input_until(want, input).find(want)) << input;
    EXPECT_EQ("INFO[RIGMAN]: CH01: NO SIGNAL", input_until("NO SIGNAL", 1));
}

// The lines that the README says are served as another, or get code 0, made
// by simroot.
TEST_F(ReadmeExamples, SimrootMakesTheBoardALineIsIdentifiedAs) {
    const std::string text = paragraph("A line is identified token by token");
    const std::regex board(R"(board 0x[0-9A-F]{8})");
    auto code_of = [&](const std::string& name, const std::string& line) {
        std::smatch m;
        const std::string out = simroot(name, line);
        return std::regex_search(out, m, board) ? m.str() : "no board: " + out;
    };
    int pairs = 0;
    const std::regex served(R"(`(\w+)` (?:is served )?as (\w+))");
    for (std::sregex_iterator it(text.begin(), text.end(), served), end; it != end; ++it, ++pairs)
        EXPECT_EQ(code_of("line" + std::to_string(pairs), (*it)[2]), code_of("as" + std::to_string(pairs), (*it)[1]))
            << it->str();
    EXPECT_EQ(3, pairs) << text;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(stops where no code is decided \(`(\w+)`, `(\w+)`\))"))) << text;
    for (int k : {1, 2}) EXPECT_EQ("board 0x00000000", code_of("none" + std::to_string(k), m[k])) << m[k];
}

// simroot leaves a directory that holds files as it is; an empty one it takes.
TEST_F(ReadmeExamples, SimrootRefusesADirectoryThatHoldsFiles) {
    const std::vector<std::string> said = statement(
        paragraph("A root is made with"),
        R"re(simroot refuses a DIR that exists and is not empty: it prints "([^"]+)" on standard error, changes nothing there and ends with status (\d+))re");
    ASSERT_EQ(3u, said.size());
    namespace fs = std::filesystem;
    const std::string dir = root_ + "/taken";
    fs::create_directory(dir);
    boardsim::write_file(dir + "/keep", "kept\n");
    // Standard error alone.
    std::vector<std::string> words = {"/bin/sh", "-c", "exec \"$@\" 2>&1 >/dev/null", "sh"};
    for (const std::string& w : program_command("boardsim/simroot", {dir, "WREN4HDMI_V14"})) words.push_back(w);
    const ProgramRun run = run_command(words);
    std::string refusal = said[1];
    refusal.replace(refusal.find("PROGRAM"), 7, program_path("boardsim/simroot"));
    refusal.replace(refusal.find("DIR"), 3, dir);
    EXPECT_EQ(std::stoi(said[2]), run.status);
    EXPECT_EQ(refusal + "\n", run.out);
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"keep"}, entries);
    std::string kept;
    EXPECT_TRUE(boardsim::read_file(dir + "/keep", &kept));
    EXPECT_EQ("kept\n", kept);

    fs::create_directory(root_ + "/empty");
    EXPECT_EQ(0, run_program("boardsim/simroot", {root_ + "/empty", "WREN4HDMI_V14"}).status);
    EXPECT_TRUE(fs::exists(root_ + "/empty/etc/board_info"));
}

// The README's examples of numbers that go to the board as one byte, each run
// as it stands ("..." filled in) on a board whose register file and kept bytes
// are known: the answer, the MCU's whole register file or its kept bytes after
// it, and the transfers the command made.
TEST_F(ReadmeExamples, NumbersForOneByteKeepTheirLowEightBits) {
    const std::string text = paragraph("A number that goes to the board as one byte");
    start_daemon({"TARN_RIGMAN_POLLING_DURATION=60000"});  // the register file changes under no tick
    ASSERT_EQ(0, rigman({"--board_type"}).status);
    char frame[64];
    auto register_write = [&](const std::vector<std::string>& args, int reg, int value, const std::string& answer) {
        fill_mcu_registers();
        boardsim::clear_trace();
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = " + answer}, rigman(args).lines) << args[1];
        EXPECT_EQ((RegisterChanges{{reg, static_cast<uint8_t>(value)}}), mcu_register_changes()) << args[1];
        // Its writes to the register file: the register, then the byte (the others read).
        Lines writes;
        for (const std::string& l : with_prefix(transfers_of(boardsim::trace_lines(), "0x64"), "i2c w "))
            if (l.size() > sizeof "i2c w 0x64 00" - 1) writes.push_back(l);
        snprintf(frame, sizeof frame, "i2c w 0x64 %02X %02X", reg, value);
        EXPECT_EQ(Lines{frame}, writes) << args[1];
    };

    std::vector<std::string> w = statement(text, R"(`--xxx_mcu_write (\S+) (\S+)` writes (\d+) and answers (-?\d+))");
    ASSERT_EQ(5u, w.size());
    register_write({"--xxx_mcu_write", w[1], w[2]}, number(w[1]), std::stoi(w[3]), w[4]);
    w = statement(text, R"(`--xxx_mcu_write (\S+) (\S+)` writes register (0x[0-9A-F]+))");
    ASSERT_EQ(4u, w.size());
    register_write({"--xxx_mcu_write", w[1], w[2]}, number(w[3]), number(w[2]), "0");

    const std::vector<std::string> stored = statement(text, R"(`--xxx_mcu_set_storage (\S+) \.\.\.` stores (0x[0-9A-F]+))");
    ASSERT_EQ(3u, stored.size());
    boardsim::clear_trace();
    std::vector<std::string> args = {"--xxx_mcu_set_storage", stored[1]};
    std::vector<uint8_t> kept = {static_cast<uint8_t>(number(stored[2]))};
    for (int i = 1; i < 12; ++i) {
        args.push_back(std::to_string(i));
        kept.push_back(static_cast<uint8_t>(i));
    }
    EXPECT_EQ(Lines{"INFO[RIGMAN]: xxx_mcu_set_storage success"}, rigman(args).lines);
    EXPECT_EQ(kept, boardsim::mcu_storage());
    EXPECT_EQ(Lines{"i2c w 0x66 AA 12 37 " + stored[2].substr(2) + " 01 02 03 04 05 06 07 08 09 0A 0B"},
              transfers_of(boardsim::trace_lines(), "0x66"));

    // The MCU itself answers its identification at sub-device 0x55.
    const std::vector<std::string> device = statement(text, R"(`--mcu_i2c_access (\S+) \.\.\.` talks to sub-device (0x[0-9A-F]+))");
    ASSERT_EQ(3u, device.size());
    Lines answers[2], frames[2];
    for (int i = 0; i < 2; ++i) {
        boardsim::clear_trace();
        answers[i] = rigman({"--mcu_i2c_access", i == 0 ? device[1] : device[2], "7", "0x12", "0x34", "0x57"}).lines;
        frames[i] = transfers_of(boardsim::trace_lines(), "0x66");
    }
    EXPECT_EQ((Lines{"INFO[RIGMAN]: flags = 0", "INFO[RIGMAN]: [ 0x4D 0x43 0x03 0x00 0x00 0x00 0x00 ]"}), answers[1]);
    EXPECT_EQ(answers[1], answers[0]);
    snprintf(frame, sizeof frame, "i2c w 0x66 %02X 07 12 34 57", number(device[2]) << 1 | 1);
    EXPECT_EQ((Lines{frame, "i2c r 0x66 4D 43 03 00 00 00 00"}), frames[0]);
    EXPECT_EQ(frames[1], frames[0]);

    const std::vector<std::string> hwver = statement(text, R"(`--mcu_set_hwver (\S+) (\S+)` reads back (\d+)\.(\d+))");
    ASSERT_EQ(5u, hwver.size());
    boardsim::clear_trace();
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_set_hwver", hwver[1], hwver[2]}).lines);
    const std::vector<uint8_t> version = {static_cast<uint8_t>(std::stoi(hwver[3])),
                                          static_cast<uint8_t>(std::stoi(hwver[4]))};
    EXPECT_EQ(version, boardsim::mcu_hardware_version());
    snprintf(frame, sizeof frame, "i2c w 0x66 AA 12 36 %02X %02X", version[0], version[1]);
    EXPECT_EQ(Lines{frame}, transfers_of(boardsim::trace_lines(), "0x66"));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = " + hwver[3] + "." + hwver[4]}, rigman({"--mcu_hwver"}).lines);
}

// TARN_RIGMAN_POLLING_DURATION set but empty: refused with the warning, and
// the daemon polls at the period the table names.
TEST_F(ReadmeExamples, AnEmptyPollingPeriodIsRefused) {
    const std::vector<std::string> row = statement(
        readme(),
        R"(a value outside 1 to (\d+) is refused with a warning in its log, and (\d+) is used; an empty value is read as (\d+) and refused so;)");
    ASSERT_EQ(4u, row.size());
    start_daemon({"TARN_RIGMAN_POLLING_DURATION="});
    EXPECT_TRUE(daemon_logged("WARN[RIGMAN]: polling_duration(N): TARN_RIGMAN_POLLING_DURATION = " + row[3] +
                              " refused: not 1 to " + row[1] + " ms; " + row[2] + " used"))
        << ::testing::PrintToString(daemon_log());
    EXPECT_TRUE(daemon_logged("DEBUG[RIGMAN]: TARN_RIGMAN_POLLING_DURATION = " + row[2]));
    // Four ticks more, whenever in a period they are counted from, take at least three periods.
    watch_ticks();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ticks_pass(4));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(took.count(), 3 * std::stoi(row[2]));
}

// The OLED commands on a board without the panel: error lines only, among
// them one of the two failures the README names.
TEST_F(ReadmeExamples, OledCommandsOfABoardWithoutThePanelPrintErrorLines) {
    const std::vector<std::string> said = statement(
        paragraph("The client's commands, one per run"),
        R"re(the client prints error lines instead of an answer: its goodbye's failed write \("(write failed), \.\.\. (err=\d+)"\), or, when the connection was reset first, a failed read \("(read failed), \.\.\. (err=\d+)"\))re");
    ASSERT_EQ(5u, said.size());
    start_daemon();
    auto names = [&](const std::string& line, int k) {
        return line.find(said[k] + ", ") != std::string::npos && line.size() >= said[k + 1].size() &&
               line.compare(line.size() - said[k + 1].size(), said[k + 1].size(), said[k + 1]) == 0;
    };
    for (const char* option : {"--xxx_oled_set_property", "--xxx_oled_get_property"}) {
        const Lines lines = rigman({option, "2", "0", "1"}).lines;
        EXPECT_EQ(lines.size(), count_prefix(lines, "ERROR[")) << ::testing::PrintToString(lines);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return names(l, 1) || names(l, 3); }))
            << ::testing::PrintToString(lines);
    }
}

}  // namespace
