// The README's examples that show a command and what it does, run as they
// stand (the example root replaced by the test's, build/sim/ by this build's
// programs, other commands through the shell), and the effect that the README
// states checked: pinpoke driving, reading and seeing a raised input,
// siminput, the WREN8TVI_V10 decoders' files that simroot writes, the board
// each example line is served as, and simroot on a directory that holds
// files.
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "boardsim/gpio_backdoor.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "readme.h"
#include "sim_test.h"

namespace {

const std::string kExampleRoot = "/tmp/rigman-sim.Ab12Cd";

// The lines of the README's indented block that holds a line with word.
Lines example_block(const std::string& word) {
    std::istringstream text(readme());
    Lines block;
    bool holds = false;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("    ", 0) == 0) {
            block.push_back(line);
            holds = holds || line.find(word) != std::string::npos;
        } else if (holds) {
            return block;
        } else {
            block.clear();
        }
    }
    return holds ? block : Lines{};
}

// The README's paragraph that begins with lead, as one line.
std::string paragraph(const std::string& lead) {
    const std::string text = readme();
    const size_t at = text.find(lead);
    std::string found = at == std::string::npos ? "" : text.substr(at, text.find("\n\n", at) - at);
    std::replace(found.begin(), found.end(), '\n', ' ');
    return found;
}

// The groups of pattern's first match in text (the whole match first);
// none, and a failure, when it does not match.
std::vector<std::string> statement(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) {
        ADD_FAILURE() << pattern << "\nnot in: " << text;
        return {};
    }
    return std::vector<std::string>(m.begin(), m.end());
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
        std::string line = example.substr(0, example.find("   # "));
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

}  // namespace
