// The simulated board that a person tries rigman on: simroot makes a root for
// a chosen board line (and sub-board line), fitted as that board is, and the
// daemon serves it; every EDID memory holds a valid EDID. A root made on first
// use is the same board; a memory taken out answers nothing; the MCU holds an
// application from the start. scripts/sim_board names a daemon only once it
// answers, and leaves nothing of a board the daemon does not serve.
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <regex>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/edid_image.h"
#include "boardsim/i2c_bus.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/sim_clock.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "files_under.h"
#include "hang_bounds.h"
#include "readme.h"
#include "sim_test.h"
#include "working_directory.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes from_hex(const std::string& hex) {
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back((uint8_t)std::stoul(hex.substr(i, 2), nullptr, 16));
    return b;
}

// A monitor's EDID as it came from one: 1.3 base block and a CEA-861
// extension with video, audio, speaker and HDMI data blocks.
const Bytes kMonitorEdid = from_hex(
    "00FFFFFFFFFFFF004C2D0F0E010000002A1C0103806639780A23ADA4544D9926"
    "0F474ABDEF80714F81C0810081809500A9C0B300010104740030F2705A80B058"
    "8A00501D7400001E023A801871382D40582C4500501D7400001E000000FD0018"
    "4B1E5A1E000A202020202020000000FC00553238453539300A2020202020017E"
    "020321F04B6160101F04130514202122230907078383010068030C001000B83C"
    "20023A801871382D40582C4500501D7400001E00000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000000000000008E");

class SimBoard : public DaemonTest {
protected:
    // The TMPDIR of the scripts that a test runs: in the test's root, so that
    // their roots go with it, also when the test process is killed outright.
    std::string scripts_tmp() const {
        const std::string tmp = root_ + "/tmp";
        fs::create_directories(tmp);
        return tmp;
    }

    // The bytes of the EDID blocks that the daemon logged for a check.
    static Bytes logged_blocks(const Lines& log) {
        static const std::regex block(R"(INFO\[RIGMAN\]: (\d+): ((?:[0-9A-F]{2} ){7}[0-9A-F]{2}))");
        Bytes bytes;
        std::smatch m;
        for (const std::string& l : log) {
            if (!std::regex_match(l, m, block)) continue;
            std::string hex = m[2];
            hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
            Bytes b = from_hex(hex);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        return bytes;
    }
};

TEST_F(SimBoard, EveryEdidMemoryOfTheChosenBoardHoldsAValidEdid) {
    ProgramRun made = make_board({"WREN4HDMI_V14"});
    ASSERT_EQ(0, made.status);
    EXPECT_EQ(root_ + ": board 0x0004E138, 4 EDID memories\n", made.out);
    start_daemon();
    for (unsigned port = 0; port < 4; ++port) {
        EXPECT_EQ(boardsim::plausible_edid(port), boardsim::edid_bytes(0x90, 4 + port)) << port;
        // A valid EDID sums to 0, block by block.
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_check_edid", std::to_string(port)}).lines) << port;
    }
    EXPECT_EQ(Lines{"INFO[RIGMAN]: TARN_BOARD_TYPE = 0x0004E138"}, rigman({"--board_type"}).lines);
}

TEST_F(SimBoard, BoardAndSubBoardLinesAndTheFittingsOfTheBoard) {
    ProgramRun made = make_board({"WREN4HDMIQL", "SUB_V10"});
    ASSERT_EQ(0, made.status);
    EXPECT_EQ(root_ + ": board 0x0004E144, 0 EDID memories\n", made.out);
    std::string info;
    ASSERT_TRUE(boardsim::read_file(root_ + "/etc/board_info", &info));
    EXPECT_EQ("WREN4HDMIQL\nSUB_V10\n", info);
    for (unsigned pin = 0; pin < 8; ++pin) EXPECT_TRUE(boardsim::edid_bytes(0x90, pin).empty()) << pin;
}

TEST_F(SimBoard, AnExistingRootIsLeftAsItIs) {
    boardsim::write_file(root_ + "/board/etc/board_info", "WREN4HDMI\n");
    ProgramRun made = make_board({"WREN4HDMI_V14"});
    EXPECT_EQ(1, made.status);
    std::string info;
    ASSERT_TRUE(boardsim::read_file(root_ + "/etc/board_info", &info));
    EXPECT_EQ("WREN4HDMI\n", info);
}

}  // namespace

namespace {

TEST_F(SimBoard, ARootMadeOnFirstUseIsTheBoardThatSimrootMakes) {
    std::string first = root_ + "/first", made = root_ + "/made";
    // The same client command on each makes the same use of it.
    ProgramRun first_use = rigman({"--board_type"}, {"RIGMAN_SIM_ROOT=" + first});
    ASSERT_EQ(0, run_program("boardsim/simroot", {made, "WREN4HDMI_V14"}).status);
    ProgramRun on_made = rigman({"--board_type"}, {"RIGMAN_SIM_ROOT=" + made});
    EXPECT_EQ(first_use.lines, on_made.lines);

    std::map<std::string, std::string> first_files = files_under(first), made_files = files_under(made);
    EXPECT_EQ(first_files, made_files);
    std::string edid = first_files["sim/edid/0x90-4"];
    EXPECT_EQ(boardsim::plausible_edid(0), Bytes(edid.begin(), edid.end()));
}

TEST_F(SimBoard, AnEdidBurnedToAFittedPortReadsBackByteForByte) {
    ASSERT_EQ(0, make_board({"WREN4HDMI_V14"}).status);
    start_daemon();
    std::string file = root_ + "/monitor.bin";
    boardsim::write_file(file, std::string(kMonitorEdid.begin(), kMonitorEdid.end()));

    // A valid EDID sums to 0, block by block.
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, command({"--mcu_burn_edid", "1", file}).client);
    EXPECT_EQ(kMonitorEdid, boardsim::edid_bytes(0x90, 5));
    Command check = command({"--mcu_check_edid", "1"});
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, check.client);
    EXPECT_EQ(kMonitorEdid, logged_blocks(check.daemon));
    // The other ports kept theirs.
    EXPECT_EQ(boardsim::plausible_edid(2), boardsim::edid_bytes(0x90, 6));
}

TEST_F(SimBoard, APortWhoseMemoryIsTakenOutAnswersNothing) {
    ASSERT_EQ(0, make_board({"WREN4HDMI_V14"}).status);
    start_daemon();
    boardsim::remove_edid(0x90, 5);
    std::string file = root_ + "/monitor.bin";
    boardsim::write_file(file, std::string(kMonitorEdid.begin(), kMonitorEdid.end()));

    Command check = command({"--mcu_check_edid", "1"});
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 170"}, check.client);  // 0xAA: a block could not be read
    EXPECT_EQ(1u, count_prefix(check.daemon, "ERROR[RIGMAN]: check_eeprom(N): i2c_access failed, i=0"));
    EXPECT_TRUE(logged_blocks(check.daemon).empty());

    // Nothing written: a failure, never the 0 of a good write; the port deselected.
    boardsim::clear_trace();
    Command burn = command({"--mcu_burn_edid", "1", file});
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, burn.client);
    EXPECT_EQ(1u, count_prefix(burn.daemon, "ERROR[RIGMAN]: write_eeprom(N): i2c_access failed, i=0"));
    EXPECT_TRUE(logged_blocks(burn.daemon).empty());
    EXPECT_TRUE(boardsim::edid_bytes(0x90, 5).empty());
    Lines steps = with_prefix(boardsim::trace_lines(), "mcu line");
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ("mcu line 0x90 5 0", steps.back());

    // Put back, it answers again.
    boardsim::seed_edid(0x90, 5, kMonitorEdid);
    EXPECT_EQ(kMonitorEdid, logged_blocks(command({"--mcu_check_edid", "1"}).daemon));
}

TEST_F(SimBoard, TheBootLoaderReportsTheApplicationTheMcuCameWith) {
    const Bytes image = boardsim::factory_mcu_image();
    Bytes flash = boardsim::mcu_application_flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    EXPECT_TRUE(std::all_of(flash.begin() + (long)image.size(), flash.end(), [](uint8_t b) { return b == 0xFF; }));

    // Its information block: version, a free byte, the marker, two
    // configuration words, then the checksum and length of the application.
    boardsim::set_mcu_in_boot_loader(true);
    const uint8_t kInformation = 0xA8, kLoader = 0x6C >> 1;
    ASSERT_TRUE(boardsim::i2c_write(kLoader, &kInformation, 1));
    boardsim::sleep_us(10000);
    uint8_t info[20] = {};
    ASSERT_EQ(20, boardsim::i2c_read(kLoader, info, sizeof info));
    auto le32 = [&](int at) { return info[at] | info[at + 1] << 8 | info[at + 2] << 16 | (uint32_t)info[at + 3] << 24; };
    EXPECT_EQ(boardsim::kFactoryMcuConfig[0], le32(4));
    EXPECT_EQ(boardsim::kFactoryMcuConfig[1], le32(8));
    EXPECT_EQ(std::accumulate(image.begin(), image.end(), 0u), le32(12));
    EXPECT_EQ(image.size(), le32(16));
    EXPECT_NE(0u, le32(12));
}

// siminput sets what an input carries, before or while the daemon runs; the
// daemon then reports just that for that input.
TEST_F(SimBoard, SiminputSetsWhatTheDaemonReportsForThatInput) {
    auto siminput = [](const std::vector<std::string>& args) { return run_program("boardsim/siminput", args).status; };
    ASSERT_EQ(0, siminput({"0", "720", "1280", "50", "0"}));
    start_daemon();
    const struct {
        std::vector<std::string> args;  // input, lines per field, width, rate, flags
        std::string reported;
    } cases[] = {
        {{"1", "540", "1920", "60", "3"}, "1920 x 1080 x 1 x 59.94"},  // interlaced, rate x 1000/1001
        {{"2", "1080", "1920", "30", "2"}, "1920 x 1080 x 0 x 29.97"},
        {{"3", "288", "720", "25", "1"}, "720 x 576 x 1 x 25.00"},
        {{"0", "0x2d0", "0x500", "0x3c", "0"}, "1280 x 720 x 0 x 60.00"},
    };
    auto query = [&](int input) { return rigman({"--tarn_input_format", std::to_string(input)}).lines; };
    auto channel = [](int input) { return "INFO[RIGMAN]: CH0" + std::to_string(input) + ": "; };
    EXPECT_EQ(Lines{channel(0) + "2,0, 1280 x 720 x 0 x 50.00, 2 x 16 x 48000"}, query(0));
    for (const auto& c : cases) {
        const int input = std::stoi(c.args[0]);
        ASSERT_EQ(0, siminput(c.args)) << c.reported;
        EXPECT_EQ(Lines{channel(input) + "2,0, " + c.reported + ", 2 x 16 x 48000"}, query(input));
    }
    ASSERT_EQ(0, siminput({"2", "0", "0", "0", "0"}));
    EXPECT_EQ(Lines{channel(2) + "NO SIGNAL"}, query(2));

    // Words it cannot take change nothing.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"4", "540", "1920", "60", "0"},
             {"3", "540", "1920", "256", "0"},
             {"3", "540", "1920x", "60", "0"},
             {"3", "540", "1920", "60"},
         })
        EXPECT_EQ(2, siminput(wrong)) << ::testing::PrintToString(wrong);
    EXPECT_EQ(Lines{channel(3) + "2,0, 720 x 576 x 1 x 25.00, 2 x 16 x 48000"}, query(3));
}

// What scripts/sim_board does once built, run as the script runs it (bash, its
// options, the shell functions it shares) on the programs of this build, with
// standard output and error one pipe; the simulator's sleeps slept, as for a
// person, so that a daemon takes its time to bring the board up.
struct ScriptRun {
    std::string out;          // what the pipe gave
    bool pipe_ended = false;  // every writer closed it within the bound
    int status = -1;
};

// A script started with its standard output and error on one pipe.
struct Started {
    pid_t pid = -1;
    int out = -1;
};

Started start_script(const std::vector<std::string>& command, const std::vector<std::string>& env) {
    Started s;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return s;
    s.pid = start_command(command, env, fds[1], {}, fds[1]);
    close(fds[1]);
    s.out = fds[0];
    return s;
}

// What it wrote until the pipe ended, and how it ended.
ScriptRun finish(const Started& s) {
    ScriptRun run;
    if (s.out < 0) return run;
    run.pipe_ended = read_until_closed(s.out, &run.out);
    close(s.out);
    int status = 0;
    if (s.pid > 0 && reaped_within(s.pid, &status) && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// The scripts' roots go into tmp.
ScriptRun serve_board(const std::string& board_line, const std::string& tmp) {
    static const char kScript[] = R"(set -euo pipefail
cd "$1"
. scripts/sim_daemon.sh
serve_board "$2"
echo "serving: $DAEMON_PID $RIGMAN_SIM_ROOT")";
    return finish(start_script({"bash", "-c", kScript, "bash", RIGMAN_SOURCE_DIR, board_line},
                               {"SIM_BUILD=" RIGMAN_BUILD_DIR, "RIGMAN_SIM_TIME_SCALE", "TMPDIR=" + tmp}));
}

// The pids of this process's children, ended ones included.
std::vector<pid_t> children() {
    std::vector<pid_t> pids;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (pid_t pid; in >> pid;) pids.push_back(pid);
    }
    return pids;
}

// Whether every process the script left to this process (the subreaper) has
// ended; one that still runs is killed then.
bool nothing_left_running() {
    const bool all_ended = eventually([] {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        return children().empty();
    });
    for (pid_t pid : children()) kill(pid, SIGKILL);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return all_ended;
}

// What names a root that the scripts made: a new directory in dir.
std::regex script_root(const std::string& dir) {
    return std::regex(std::regex_replace(dir, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + R"(/rigman-sim\.\w+)");
}

// Whether the scripts can run here: on the host's own build, with the daemon
// this process's to reap.
std::string why_scripts_cannot_run(bool can_reap) {
    if (*RIGMAN_TEST_EMULATOR) return "the scripts run the host's own build";
    if (!can_reap) return "the daemon is not this process's to reap";
    return "";
}

TEST_F(SimBoard, TheScriptRefusesABoardTheDaemonDoesNotServe) {
    const std::string why = why_scripts_cannot_run(can_reap());
    if (!why.empty()) GTEST_SKIP() << why;
    const struct {
        std::string line, logged;
    } cases[] = {
        {"WREN1", "ERROR[RIGMAN]: daemon_start(N): unexpected borad type 0x0004E101"},  // no package
        {"wren4hdmi_v14", "ERROR[RIGMAN]: daemon_start(N): unexpected borad type 0x00000000"},  // no board line
    };
    for (const auto& c : cases) {
        ScriptRun run = serve_board(c.line, scripts_tmp());
        EXPECT_TRUE(run.pipe_ended) << c.line;
        EXPECT_EQ(1, run.status) << run.out;
        Lines shown = without_source_lines(plain_lines(run.out));
        EXPECT_EQ(1, std::count(shown.begin(), shown.end(), c.logged)) << run.out;
        EXPECT_TRUE(std::regex_search(run.out, std::regex("\\b" + c.line + "\\b"))) << run.out;
        EXPECT_TRUE(nothing_left_running()) << c.line;
        std::smatch named;
        ASSERT_TRUE(std::regex_search(run.out, named, script_root(scripts_tmp()))) << run.out;
        EXPECT_FALSE(fs::exists(named.str())) << named.str();
        fs::remove_all(named.str());
    }
}

TEST_F(SimBoard, TheScriptNamesTheDaemonThatServesAndEndsWithoutIt) {
    const std::string why = why_scripts_cannot_run(can_reap());
    if (!why.empty()) GTEST_SKIP() << why;
    ScriptRun run = serve_board("WREN4HDMI_V14", scripts_tmp());
    EXPECT_TRUE(run.pipe_ended) << "the daemon holds the script's output";
    EXPECT_EQ(0, run.status) << run.out;
    std::smatch named;
    const bool serving = std::regex_search(run.out, named, std::regex(R"(serving: (\d+) (\S+))"));
    EXPECT_TRUE(serving) << run.out;
    const std::string root = serving ? named[2].str() : "";
    if (serving) {
        const pid_t pid = std::stoi(named[1]);
        EXPECT_EQ(pid, server_of(root + "/var/rigman_mq"));
        EXPECT_EQ(Lines{"INFO[RIGMAN]: TARN_BOARD_TYPE = 0x0004E138"},
                  rigman({"--board_type"}, {"RIGMAN_SIM_ROOT=" + root}).lines);
        kill(pid, SIGTERM);
    }
    // Whatever was named, nothing the script started outlives the test.
    EXPECT_TRUE(nothing_left_running());
    if (serving) fs::remove_all(root);
}

// scripts/sim_stop takes a root as the daemon does, relative to where it
// runs and without trailing slashes: it stops the daemon that serves it and
// removes it, and removes one that no daemon serves or that is gone already;
// a directory that is no simulated root is left as it is.
TEST_F(SimBoard, TheStopLineTakesARootAsTheDaemonDoes) {
    ASSERT_EQ(0, run_program("boardsim/simroot", {root_ + "/made", "WREN4HDMI_V14"}).status);
    ASSERT_EQ(0, run_program("boardsim/simroot", {root_ + "/served", "WREN4HDMI_V14"}).status);
    boardsim::write_file(root_ + "/mine/keep", "");
    const struct {
        std::string named, path;
        bool served;  // by a daemon started on its absolute path
        int status;
        bool removed;
        std::string said;
    } cases[] = {
        {root_ + "/made", root_ + "/made", false, 0, true, ""},
        {"served/", root_ + "/served", true, 0, true, ""},
        {root_ + "/gone", root_ + "/gone", false, 0, true, ""},
        {root_ + "/mine", root_ + "/mine", false, 1, false,
         "sim_stop: " + root_ + "/mine is no simulated root (it has no etc/board_info); it is left as it is\n"},
    };
    WorkingDirectory here(root_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        pid_t serving = -1;
        if (c.served) {
            const pid_t starter = launch_daemon({"RIGMAN_SIM_ROOT=" + c.path});
            ASSERT_TRUE(eventually([&] {
                serving = server_of(c.path + "/var/rigman_mq");
                return serving > 0 && serving != starter;
            }));
        }
        const ProgramRun stop =
            run_command({"sh", "-c", "\"$0\" \"$1\" 2>&1", RIGMAN_SOURCE_DIR "/scripts/sim_stop", c.named});
        EXPECT_EQ(c.status, stop.status);
        EXPECT_EQ(c.said, stop.out);
        EXPECT_EQ(!c.removed, fs::exists(c.path));
        if (serving > 0) {
            EXPECT_TRUE(ended(serving));
            kill(serving, SIGKILL);  // one that the stop missed ends with the test
        }
    }
}

// A test that dies leaves its root in the temporary directory of its run,
// which the run removes at its end whatever became of its tests.
TEST(TestRoots, ADyingTestLeavesItsRootInTheRunsDirectory) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // This process has no other thread: the child may run our code.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string dir = boardsim::make_root();
        if (write(fds[1], dir.c_str(), dir.size()) < 0) _exit(1);
        raise(SIGKILL);
    }
    close(fds[1]);
    std::string path;
    read_until_closed(fds[0], &path);
    close(fds[0]);
    int status;
    reaped_within(child, &status);
    ASSERT_FALSE(path.empty());
    const char* tmp = getenv("TMPDIR");
    std::string in = std::string(tmp && *tmp ? tmp : "/tmp") + "/";
    EXPECT_EQ(in, path.substr(0, in.size()));
    EXPECT_TRUE(fs::exists(path));
    std::error_code ec;
    fs::remove_all(path, ec);
}

// scripts/sim_board itself, run on a tree of the test's own: this tree's
// scripts and presets, a no-op setup (the packages are this build's) and a
// build of its own whose programs run this build's. That build takes two
// seconds and fails when another build of the tree runs meanwhile, as two
// builds of one build directory break each other. A program that HOLD names
// ("simroot", "rigman --daemon", "rigman --board_type") writes its arguments
// to GATE/at, a line each, and waits until GATE/go exists (a file, not a
// fifo, so that a gate opened before the program reaches it still lets it
// go); it ends once the test's root is gone. The script's roots go into the
// test's root (scripts_tmp()) unless a test says otherwise.
class SimBoardScript : public SimBoard {
protected:
    void SetUp() override {
        SimBoard::SetUp();
        tree_ = root_ + "/tree";
        gate_ = tree_ + "/gate";
        fs::create_directories(tree_ + "/scripts");
        fs::create_directories(gate_);
        for (const char* script : {"sim_board", "sim_daemon.sh", "sim_stop", "build"})
            fs::copy_file(std::string(RIGMAN_SOURCE_DIR) + "/scripts/" + script, tree_ + "/scripts/" + script);
        fs::copy_file(std::string(RIGMAN_SOURCE_DIR) + "/CMakePresets.json", tree_ + "/CMakePresets.json");
        write_program(tree_ + "/scripts/setup", "exit 0\n");
        boardsim::write_file(tree_ + "/CMakeLists.txt", R"(cmake_minimum_required(VERSION 3.20)
project(script_tree NONE)
add_custom_command(OUTPUT built COMMAND mkdir busy COMMAND sleep 2 COMMAND rmdir busy COMMAND touch built)
add_custom_target(programs DEPENDS built)
foreach(program rigman/rigman boardsim/simroot boardsim/siminput)
  get_filename_component(name ${program} NAME)
  get_filename_component(dir ${program} DIRECTORY)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/${dir})
  add_custom_target(${name} COMMAND ${CMAKE_COMMAND} -E copy_if_different
    ${CMAKE_SOURCE_DIR}/programs/${name} ${CMAKE_BINARY_DIR}/${program})
  add_dependencies(${name} programs)
endforeach()
)");
        for (const char* program : {"rigman/rigman", "boardsim/simroot", "boardsim/siminput"}) {
            const std::string name = fs::path(program).filename();
            write_program(tree_ + "/programs/" + name,
                          "case \"${HOLD:-}\" in \"" + name + "\"|\"" + name + " ${1:-}\")\n"
                          "  printf '%s\\n' \"$@\" >\"$GATE/at\"\n"
                          "  until [ -e \"$GATE/go\" ]; do [ -d \"$GATE\" ] || exit 1; sleep 0.05; done ;;\n"
                          "esac\n"
                          "exec " + program_path(program) + " \"$@\"\n");
        }
    }

    static void write_program(const std::string& path, const std::string& body) {
        fs::create_directories(fs::path(path).parent_path());
        boardsim::write_file(path, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
    }

    // scripts/sim_board BOARD started in a session of its own, with the
    // signals' default actions (as a terminal starts it: a signal can reach its
    // whole process group, and none is ignored, whatever this process
    // ignores).
    Started start(const std::string& board, const std::vector<std::string>& env = {}) {
        std::vector<std::string> settings = {"GATE=" + gate_, "TMPDIR=" + scripts_tmp()};
        settings.insert(settings.end(), env.begin(), env.end());
        return start_script({"setsid", "env", "--default-signal", "bash", tree_ + "/scripts/sim_board", board},
                            settings);
    }

    // Lets a held program go on (or no one, when it has gone).
    void let_go() const { boardsim::write_file(gate_ + "/go", ""); }

    // Closes the gate for the next run.
    void shut_gate() const {
        fs::remove(gate_ + "/at");
        fs::remove(gate_ + "/go");
    }

    // The daemon and the root that a run that served names; the daemon is
    // stopped and the root removed when the test ends.
    std::pair<pid_t, std::string> served(const ScriptRun& run) {
        std::smatch m;
        if (!std::regex_search(run.out, m, std::regex(R"(as pid (\d+)\.\nIts simulated root: (.+) \(its log: )")))
            return {-1, ""};
        served_.emplace_back(std::stoi(m[1]), m[2]);
        return served_.back();
    }

    void TearDown() override {
        for (const auto& s : served_) kill(s.first, SIGTERM);
        EXPECT_TRUE(nothing_left_running());
        for (const auto& s : served_) fs::remove_all(s.second);
        SimBoard::TearDown();
    }

    std::string tree_, gate_;
    std::vector<std::pair<pid_t, std::string>> served_;
};

// What sim_board says about setting an input is what sets it: siminput where
// it sets the board's inputs, the decoders' files on a WREN8TVI_V10, nothing
// where siminput refuses the board.
TEST_F(SimBoardScript, TheScriptShowsHowToSetAnInputOnlyWhereThatSetsIt) {
    const std::string why = why_scripts_cannot_run(can_reap());
    if (!why.empty()) GTEST_SKIP() << why;
    const struct {
        std::string board;
        std::string hint;      // a word of the hint's command, empty for none
        std::string reported;  // input 0 once the hint has run
    } cases[] = {
        {"WREN4HDMI_V14", "siminput", "2,0, 1920 x 1080 x 0 x 60.00, 2 x 16 x 48000"},
        {"WREN8TVI_V10", "video_mode", "100,1, 1920 x 1080 x 0 x 30.00, 2 x 16 x 48000"},
        // Boards whose inputs siminput does not set: no hint.
        {"WREN8", "", ""},
        {"WREN1HDMI", "", ""},
    };
    for (const auto& c : cases) {
        ScriptRun run = finish(start(c.board));
        const std::string root = served(run).second;
        ASSERT_EQ(0, run.status) << run.out;
        ASSERT_FALSE(root.empty()) << run.out;
        Lines commands;
        for (const std::string& line : plain_lines(run.out))
            if (line.find("/siminput") != std::string::npos || line.find("/video_mode") != std::string::npos)
                commands.push_back(line);
        if (c.hint.empty()) {
            EXPECT_EQ(Lines{}, commands) << c.board;
            continue;
        }
        ASSERT_EQ(1u, commands.size()) << run.out;
        EXPECT_NE(std::string::npos, commands[0].find(c.hint)) << commands[0];
        ASSERT_EQ(0, run_command({"/bin/sh", "-c", commands[0]}, {"RIGMAN_SIM_ROOT=" + root}).status) << commands[0];
        const Lines want = {"INFO[RIGMAN]: CH00: " + c.reported};
        Lines got;
        EXPECT_TRUE(eventually([&] {
            got = rigman({"--tarn_input_format", "0"}, {"RIGMAN_SIM_ROOT=" + root}).lines;
            return got == want;
        })) << c.board << ": " << ::testing::PrintToString(got);
    }
}

// The lines that sim_board says to paste, once it serves (its indented lines).
Lines pasted_lines(const std::string& out) {
    Lines pasted;
    const size_t serves = out.find("The daemon serves");
    if (serves == std::string::npos) return pasted;
    for (const std::string& line : plain_lines(out.substr(serves)))
        if (line.compare(0, 4, "    ") == 0) pasted.push_back(line.substr(4));
    return pasted;
}

// The lines that sim_board prints to paste, printed in the C locale, work
// from a clone whose path holds a blank and a byte outside ASCII, and with a
// TMPDIR (the root in it) whose path holds a quote too (a clone's build
// cannot): pasted into sh and into bash in another
// directory, they point the client at the daemon and set input 0. The stop
// line, pasted there alone, stops the daemon that serves the root then (the
// one the script started, or one started again by hand) and removes the
// root, and nothing else.
TEST_F(SimBoardScript, ThePrintedLinesWorkInShAndBashFromAnyPath) {
    const std::string why = why_scripts_cannot_run(can_reap());
    if (!why.empty()) GTEST_SKIP() << why;
    // The clone, as a person reaches it; its build is the tree's own.
    const std::string clone = root_ + "/my clone \xE9";
    fs::create_directories(clone);
    fs::create_directory_symlink(tree_, clone + "/rigman");
    // Unquoted, "rm -rf TMP/t 'q'/rigman-sim.X" would take TMP/t.
    const std::string tmp = root_ + "/t 'q' \xE9", bystander = root_ + "/t/kept";
    fs::create_directories(tmp);
    boardsim::write_file(bystander, "");
    const struct {
        std::string board, code;
        std::string reported;  // input 0 once the input line has run
        const char* stop_shell;
        bool started_again;  // by hand, before the stop line
    } cases[] = {
        {"WREN4HDMI_V14", "0x0004E138", "2,0, 1920 x 1080 x 0 x 60.00, 2 x 16 x 48000", "/bin/sh", false},  // siminput
        {"WREN8TVI_V10", "0x0004E183", "100,1, 1920 x 1080 x 0 x 30.00, 2 x 16 x 48000", "bash", true},  // decoders
    };
    const std::string elsewhere = "cd '" + root_ + "'\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        ScriptRun run = finish(start_script({"setsid", "bash", clone + "/rigman/scripts/sim_board", c.board},
                                            {"GATE=" + gate_, "TMPDIR=" + tmp, "LC_ALL=C"}));
        const std::pair<pid_t, std::string> daemon = served(run);
        ASSERT_EQ(0, run.status) << run.out;
        ASSERT_EQ(tmp + "/rigman-sim.", daemon.second.substr(0, tmp.size() + 12)) << run.out;
        const Lines pasted = pasted_lines(run.out);
        ASSERT_EQ(4u, pasted.size()) << run.out;  // export, client, input, stop
        const ProgramRun client = run_command({"sh", "-c", "set -- " + pasted[1] + "\nprintf %s \"$1\""});
        EXPECT_EQ(clone + "/rigman/build/sim/rigman/rigman", client.out) << pasted[1];

        // Pasted into a shell of its own, in another directory, with the
        // daemon's root named nowhere else.
        for (const char* shell : {"/bin/sh", "bash"}) {
            SCOPED_TRACE(shell);
            const std::string paste = elsewhere + pasted[0] + "\n" + pasted[1] + "\n" + pasted[2] + "\n";
            ProgramRun shown = run_command({shell, "-euc", paste}, {"RIGMAN_SIM_ROOT", "LC_ALL=C"});
            EXPECT_EQ(0, shown.status) << paste << shown.out;
            EXPECT_EQ(Lines{"INFO[RIGMAN]: TARN_BOARD_TYPE = " + c.code}, shown.lines) << paste;
            const Lines want = {"INFO[RIGMAN]: CH00: " + c.reported};
            Lines got;
            EXPECT_TRUE(eventually([&] {
                got = rigman({"--tarn_input_format", "0"}, {"RIGMAN_SIM_ROOT=" + daemon.second}).lines;
                return got == want;
            })) << ::testing::PrintToString(got);
        }

        pid_t serving = daemon.first;
        if (c.started_again) {
            ASSERT_EQ(0, kill(serving, SIGTERM));
            ASSERT_TRUE(eventually([&] { return ended(serving); }));
            const pid_t starter = launch_daemon({"RIGMAN_SIM_ROOT=" + daemon.second});
            EXPECT_TRUE(eventually([&] {
                serving = server_of(daemon.second + "/var/rigman_mq");
                return serving > 0 && serving != starter;
            }));
        }
        const ProgramRun stop = run_command({c.stop_shell, "-euc", elsewhere + pasted[3]}, {"LC_ALL=C"});
        EXPECT_EQ(0, stop.status) << pasted[3] << stop.out;
        EXPECT_TRUE(eventually([&] { return ended(serving); })) << pasted[3];
        EXPECT_FALSE(fs::exists(daemon.second)) << pasted[3];
        EXPECT_TRUE(fs::exists(bystander)) << pasted[3];
        EXPECT_TRUE(fs::is_directory(tmp));
    }
}

// The README's example of the lines to paste is what the script prints, in a
// clone at /home/me/rigman and a root at /tmp/rigman-sim.Ab12Cd.
TEST_F(SimBoardScript, TheReadmeShowsTheLinesThatTheScriptPrints) {
    const std::string why = why_scripts_cannot_run(can_reap());
    if (!why.empty()) GTEST_SKIP() << why;
    const ScriptRun run = finish(start("WREN4HDMI_V14"));
    const std::string root = served(run).second;
    ASSERT_EQ(0, run.status) << run.out;
    Lines printed;
    for (std::string line : pasted_lines(run.out)) {
        for (const auto& example : {std::make_pair(tree_, std::string("/home/me/rigman")),
                                    std::make_pair(root, std::string("/tmp/rigman-sim.Ab12Cd"))})
            for (size_t at; (at = line.find(example.first)) != std::string::npos;)
                line.replace(at, example.first.size(), example.second);
        printed.push_back(line);
    }
    // The README's indented block that holds the stop line, without comments.
    Lines shown;
    for (const Lines& block : indented_blocks(readme())) {
        Lines lines;
        for (const std::string& line : block) lines.push_back(line.substr(4, line.find("   # ") - 4));
        for (const std::string& line : lines)
            if (line.find("/scripts/sim_stop' ") != std::string::npos) shown = lines;
    }
    EXPECT_EQ(printed, shown);
}

// A relative TMPDIR names a directory from where the script is started, not
// from the clone it changes to: the root is made there, named by its
// absolute path, and the lines pasted there find the daemon.
TEST_F(SimBoardScript, ARelativeTmpdirIsTakenFromWhereTheScriptStarts) {
    const std::string why = why_scripts_cannot_run(can_reap());
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string user = root_ + "/user";
    fs::create_directories(user + "/roots");
    WorkingDirectory here(user);
    const ScriptRun run = finish(start("WREN4HDMI_V14", {"TMPDIR=roots"}));
    const std::pair<pid_t, std::string> daemon = served(run);
    ASSERT_EQ(0, run.status) << run.out;
    EXPECT_EQ(user + "/roots/rigman-sim.", daemon.second.substr(0, user.size() + 18)) << run.out;
    const Lines pasted = pasted_lines(run.out);
    ASSERT_EQ(4u, pasted.size()) << run.out;
    const ProgramRun shown = run_command({"sh", "-euc", pasted[0] + "\n" + pasted[1]}, {"RIGMAN_SIM_ROOT"});
    EXPECT_EQ(Lines{"INFO[RIGMAN]: TARN_BOARD_TYPE = 0x0004E138"}, shown.lines) << pasted[0];
    EXPECT_EQ(0, run_command({"sh", "-euc", pasted[3]}).status) << pasted[3];
    EXPECT_TRUE(eventually([&] { return ended(daemon.first); }));
    EXPECT_TRUE(fs::is_empty(user + "/roots"));
}

// A TMPDIR that is no directory where the script starts (though the clone
// holds one of that name), none at all, or a plain file, cannot hold a root:
// the script says so, blames no daemon, leaves nothing and ends with status 1.
TEST_F(SimBoardScript, ATmpdirThatIsNoDirectoryIsRefusedAsSuch) {
    const std::string why = why_scripts_cannot_run(can_reap());
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string user = root_ + "/user";
    fs::create_directories(user);
    boardsim::write_file(user + "/a file", "");
    WorkingDirectory here(user);
    const struct {
        std::string tmpdir, named;
    } cases[] = {
        {"scripts", user + "/scripts"},
        {user + "/none", user + "/none"},
        {"a file", user + "/a file"},
    };
    // A root the script made, anywhere in the test's root (the clone too).
    auto script_roots = [&] {
        Lines found;
        for (const auto& e : fs::recursive_directory_iterator(root_))
            if (e.path().filename().string().rfind("rigman-sim.", 0) == 0) found.push_back(e.path());
        return found;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir);
        const ScriptRun run = finish(start("WREN4HDMI_V14", {"TMPDIR=" + c.tmpdir}));
        EXPECT_EQ(1, run.status) << run.out;
        const Lines shown = plain_lines(run.out);
        EXPECT_EQ(1, std::count(shown.begin(), shown.end(),
                                "TMPDIR=" + c.named + " is no directory: a simulated root is made in one"))
            << run.out;
        EXPECT_EQ(std::string::npos, run.out.find("no daemon serves")) << run.out;
        EXPECT_EQ(std::string::npos, run.out.find("mktemp")) << run.out;
        EXPECT_EQ(Lines{}, script_roots());
        EXPECT_TRUE(nothing_left_running());
    }
}

// Without TMPDIR the root goes into /tmp. The test learns its name while the
// script makes it (simroot held), so that it goes with the test's own roots,
// also when the test process is killed outright.
TEST_F(SimBoardScript, WithoutTmpdirTheRootGoesIntoTmp) {
    const std::string why = why_scripts_cannot_run(can_reap());
    if (!why.empty()) GTEST_SKIP() << why;
    Started started = start("WREN4HDMI_V14", {"TMPDIR", "HOLD=simroot"});
    std::string held;  // simroot's words, a line each
    const bool named = eventually(
        [&] { return boardsim::read_file(gate_ + "/at", &held) && held.find('\n') != std::string::npos; },
        std::chrono::seconds(60));
    const std::string root = held.substr(0, held.find('\n'));
    if (named) boardsim::adopt_root(root);
    let_go();
    const ScriptRun run = finish(started);
    ASSERT_TRUE(named) << run.out;
    EXPECT_TRUE(std::regex_match(root, std::regex(R"(/tmp/rigman-sim\.\w{6})"))) << root;
    EXPECT_EQ(0, run.status) << run.out;
    const std::pair<pid_t, std::string> daemon = served(run);
    EXPECT_EQ(root, daemon.second) << run.out;
    EXPECT_EQ(daemon.first, server_of(root + "/var/rigman_mq"));
}

// Interrupted at each step of its start (Ctrl-C and a hang-up reach its whole
// process group, SIGTERM the script alone), the script stops the daemon it
// started, removes its root and says so.
TEST_F(SimBoardScript, TheScriptInterruptedWhileItStartsLeavesNothing) {
    const std::string why = why_scripts_cannot_run(can_reap());
    if (!why.empty()) GTEST_SKIP() << why;
    const struct {
        int signo;
        const char* name;
        bool group;
    } signals[] = {{SIGINT, "INT", true}, {SIGTERM, "TERM", false}, {SIGHUP, "HUP", true}};
    for (const char* step : {"simroot", "rigman --daemon", "rigman --board_type"}) {
        for (const auto& s : signals) {
            const std::string at = gate_ + "/at";
            shut_gate();
            Started started = start("WREN4HDMI_V14", {std::string("HOLD=") + step});
            const bool held = eventually([&] { return fs::exists(at); }, std::chrono::seconds(60));
            kill(s.group ? -started.pid : started.pid, s.signo);
            let_go();
            ScriptRun run = finish(started);
            EXPECT_TRUE(held) << step;
            const std::string where = std::string(step) + ", SIG" + s.name + ": ";
            EXPECT_TRUE(run.pipe_ended) << where;
            EXPECT_EQ(128 + s.signo, run.status) << where << run.out;
            std::smatch named;
            ASSERT_TRUE(std::regex_search(run.out, named, script_root(scripts_tmp()))) << where << run.out;
            const std::string root = named.str();
            EXPECT_FALSE(fs::exists(root)) << where;
            fs::remove_all(root);
            EXPECT_NE(std::string::npos, run.out.find(std::string("interrupted by SIG") + s.name +
                                                      ": the daemon it started is stopped, its root " + root +
                                                      " removed"))
                << where << run.out;
            EXPECT_EQ(std::string::npos, run.out.find("no daemon serves")) << where << run.out;
            EXPECT_TRUE(nothing_left_running()) << where;
        }
    }
    EXPECT_TRUE(fs::exists(root_)) << "the root that the script's environment names is not its own";
}

// Two runs at once on a tree that needs building: one build waits for the
// other, and both serve.
TEST_F(SimBoardScript, TwoScriptsThatBuildOneTreeAtOnceBothServe) {
    const std::string why = why_scripts_cannot_run(can_reap());
    if (!why.empty()) GTEST_SKIP() << why;
    Started first = start("WREN4HDMI_V14"), second = start("WREN4HDMI_V14");
    const ScriptRun runs[] = {finish(first), finish(second)};
    std::vector<std::string> roots;
    for (const ScriptRun& run : runs) {
        EXPECT_EQ(0, run.status) << run.out;
        const std::pair<pid_t, std::string> daemon = served(run);
        ASSERT_FALSE(daemon.second.empty()) << run.out;
        EXPECT_EQ(daemon.first, server_of(daemon.second + "/var/rigman_mq"));
        roots.push_back(daemon.second);
    }
    EXPECT_NE(roots[0], roots[1]);
}

}  // namespace
