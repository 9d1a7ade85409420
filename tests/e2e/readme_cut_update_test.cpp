// The README's way back from an update cut short, its lines run as they stand
// (build/sim/ standing for this build's programs) on a simulated
// WREN4HDMI_V14: after an MCU update cut at its erase, the daemon started,
// its version and warning seen, the update run until it answers 0, the daemon
// found by its socket and stopped with SIGTERM, started again, and the input
// reported. The stop lines while an update runs let it finish first; a daemon
// ended before the update changed anything leaves the old image serving.
#include <algorithm>
#include <csignal>
#include <regex>
#include <sys/stat.h>

#include "boardsim/backdoor.h"
#include "boardsim/maintenance_backdoor.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "maintenance_images.h"
#include "readme.h"
#include "working_directory.h"

namespace {

const char kSection[] = "### An update cut short";
const char kEraseCommand[] = "i2c w 0x6C A2";
const char kJumpRequest[] = "i2c w 0x66 AB 03 12 34 5A";
const char kInput0[] = "INFO[RIGMAN]: CH00: 2,0, 1920 x 1080 x 0 x 60.00, 2 x 16 x 48000";
const char kFlags0[] = "INFO[RIGMAN]: flags = 0";

std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

bool holds(const Lines& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The line of a block that holds text; a failure when none does.
std::string line_with(const Lines& block, const std::string& text) {
    for (const std::string& l : block)
        if (l.find(text) != std::string::npos) return l;
    ADD_FAILURE() << "no line with " << text << " in\n" << joined(block);
    return "false";
}

// The text with every build/sim/PROGRAM replaced by the words that run this
// build's program.
std::string with_this_build(const std::string& text) {
    static const std::regex program(R"(build/sim/(\S+))");
    std::string out;
    auto from = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), program), end; it != end; ++it) {
        out.append(from, (*it)[0].first);
        std::string words;
        for (const std::string& w : program_command((*it)[1].str(), {})) words += (words.empty() ? "'" : " '") + w + "'";
        out += words;
        from = (*it)[0].second;
    }
    return out.append(from, text.cend());
}

class ReadmeCutUpdate : public DaemonTest {
protected:
    void SetUp() override {
        DaemonTest::SetUp();
        const std::string section = readme_section(kSection);
        blocks_ = indented_blocks(section);
        prose_ = section;
        std::replace(prose_.begin(), prose_.end(), '\n', ' ');
        work_ = root_ + "/work";
        mkdir(work_.c_str(), 0755);
        seed_resolution(0, 1080, 1920, 60, 0);  // input 0 carries 1920 x 1080 progressive at 60
        image_ = aprom_image(1500);
    }

    // README lines run by sh in the work directory, as a user's shell runs
    // them, with the log level of a user's.
    ProgramRun run_lines(const std::string& lines) {
        WorkingDirectory in(work_);
        return run_command({"/bin/sh", "-c", with_this_build(lines)}, {"TARN_LOG_LEVEL"});
    }
    // The README's update line, with its image file in the work directory.
    std::string update_line() {
        const std::string line = line_with(blocks_.at(0), "--mcu_burn_image");
        std::smatch m;
        if (!std::regex_search(line, m, std::regex(R"(--mcu_burn_image (\S+))"))) {
            ADD_FAILURE() << "no image file in " << line;
            return "false";
        }
        image_path_ = work_ + "/" + m[1].str();
        boardsim::write_file(image_path_, std::string(image_.begin(), image_.end()));
        return line;
    }
    // The daemon that a README line started, once it answers.
    pid_t serving() {
        pid_t pid = -1;
        eventually([&] {
            pid = server_of(__rigman_detail__::daemon_address().sun_path);
            return pid > 0 && !ended(pid);
        });
        return pid;
    }
    // The update of the README's line, its daemon killed in a wait: once the
    // trace shows a line that begins with transfer and after it the line
    // wait. The client's lines.
    Lines cut_update(const std::string& transfer, const std::string& wait, const std::vector<std::string>& env) {
        start_daemon(env);
        boardsim::clear_trace();
        Background client("rigman/rigman", {"--mcu_burn_image", image_path_}, {"TARN_LOG_LEVEL=4"});
        EXPECT_TRUE(eventually([&] {
            const Lines trace = boardsim::trace_lines();
            const auto at = std::find_if(trace.begin(), trace.end(),
                                         [&](const std::string& l) { return l.rfind(transfer, 0) == 0; });
            return std::find(at, trace.end(), wait) != trace.end();
        })) << transfer << ", then " << wait;
        stop_daemon(SIGKILL);
        return client.all_lines();
    }
    // The daemon's log from its line number first on.
    Lines log_from(size_t first) const {
        const Lines log = daemon_log();
        return Lines(log.begin() + (long)std::min(first, log.size()), log.end());
    }
    // The MCU's application flash as far as the image goes.
    std::vector<uint8_t> flash_image() {
        const std::vector<uint8_t> flash = boardsim::mcu_application_flash();
        return std::vector<uint8_t>(flash.begin(), flash.begin() + (long)std::min(flash.size(), image_.size()));
    }

    std::vector<Lines> blocks_;
    std::string prose_, work_, image_path_;
    Bytes image_;
};

TEST_F(ReadmeCutUpdate, WayBackAfterAnMcuUpdateCutAtItsErase) {
    ASSERT_EQ(3u, blocks_.size()) << prose_;
    const Lines &back = blocks_[0], &stop = blocks_[1], &again = blocks_[2];
    const std::string update = update_line();

    // Killed in the wait that follows the erase command, once the simulated
    // clock has taken its first 2 s: the erase has 2 s to go. The daemon
    // sleeps three times the real time, so that it is still in that wait.
    const Lines client = cut_update(kEraseCommand, "sleep 2000000", {"RIGMAN_SIM_TIME_SCALE=3"});
    const Lines trace = boardsim::trace_lines();
    ASSERT_EQ(0, std::count(std::find(trace.begin(), trace.end(), kEraseCommand), trace.end(), "sleep 3000000"));

    // What tells the user: the client's lines, and the ended daemon's log.
    const std::vector<std::string> told = statement(prose_, R"re(its client printed "([^"]+)" and no "([^"]+)" line)re");
    ASSERT_EQ(3u, told.size());
    EXPECT_TRUE(holds(client, "INFO[RIGMAN]: " + told[1])) << joined(client);
    EXPECT_FALSE(holds(client, told[2])) << joined(client);
    const std::vector<std::string> erase = statement(
        prose_, R"re(A daemon ended after "(\w+)" and before the first "([^"]+)" may have left the boot loader erasing)re");
    ASSERT_EQ(3u, erase.size());
    EXPECT_TRUE(holds(daemon_log(), "INFO[RIGMAN]: " + erase[1]));
    EXPECT_FALSE(holds(daemon_log(), erase[2]));

    // Started again: its version 0.0.0 and, last, the start's warning.
    ASSERT_EQ(0, run_lines(line_with(back, "--daemon")).status);
    daemon_pid_ = serving();
    ASSERT_GT(daemon_pid_, 0);
    const std::vector<std::string> warning = statement(prose_, R"re(logs the warning "([^"]+)\.\.\." as the last line of its start)re");
    ASSERT_EQ(2u, warning.size());
    const ProgramRun seen = run_lines(line_with(back, "tail"));
    EXPECT_TRUE(holds(seen.lines, "INFO[RIGMAN]: aprom = [0(0x00) 0(0x00) 0(0x00) ")) << seen.out;
    EXPECT_TRUE(!seen.lines.empty() && seen.lines.back().find("WARN[RIGMAN]: " + warning[1]) == 0) << seen.out;
    const std::vector<std::string> hwver = statement(prose_, R"re(While the MCU is in its boot loader, `--mcu_hwver` prints "([^"]+)")re");
    ASSERT_EQ(2u, hwver.size());
    EXPECT_EQ(Lines{"INFO[RIGMAN]: " + hwver[1]}, rigman({"--mcu_hwver"}).lines);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: CH00: NO SIGNAL"}, rigman({"--tarn_input_format", "0"}).lines);

    // The update run until it answers 0: the first run meets the boot loader
    // still erasing, the second or third gets through and asks for a start.
    const std::vector<std::string> busy = statement(prose_, R"re(an update run in that time prints -1 \("([^"]+)" in the daemon's log\))re");
    const std::vector<std::string> restart = statement(prose_, R"re(that update then logs "([^"]+)")re");
    ASSERT_EQ(2u, busy.size());
    ASSERT_EQ(2u, restart.size());
    Command run;
    auto run_update = [&] {
        const size_t first = daemon_log().size();
        run.client = run_lines(update).lines;
        run.daemon = log_from(first);
    };
    run_update();
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, run.client);
    EXPECT_TRUE(holds(run.daemon, "ERROR[RIGMAN]: " + busy[1])) << joined(run.daemon);
    for (int runs = 1; runs < 3 && run.client != Lines{kFlags0}; ++runs) run_update();
    EXPECT_EQ(Lines{kFlags0}, run.client) << "by the third run";
    EXPECT_TRUE(holds(run.daemon, "WARN[RIGMAN]: " + restart[1])) << joined(run.daemon);
    EXPECT_EQ(image_, flash_image());
    EXPECT_EQ(Lines{"INFO[RIGMAN]: CH00: NO SIGNAL"}, rigman({"--tarn_input_format", "0"}).lines);

    // The stop lines: the pid found by the socket, then SIGTERM, which ends
    // the daemon as a quit signal does, before the lines return.
    ASSERT_EQ(0u, stop.back().find("    kill "));
    const ProgramRun found = run_lines(joined(Lines(stop.begin(), stop.end() - 1)) + "echo \"$pid\"\n");
    EXPECT_EQ(std::to_string(daemon_pid_) + "\n", found.out);
    const pid_t stopped = daemon_pid_;
    daemon_pid_ = -1;
    EXPECT_EQ(0, run_lines(joined(stop)).status);
    struct stat socket_file;
    EXPECT_NE(0, stat(__rigman_detail__::daemon_address().sun_path, &socket_file));
    EXPECT_TRUE(holds(daemon_log(), "INFO[RIGMAN]: Shutdown."));
    EXPECT_TRUE(eventually([&] { return ended(stopped); }));

    // Started again: no warning, and the input reported.
    const size_t first = daemon_log().size();
    ASSERT_EQ(0, run_lines(line_with(again, "--daemon")).status);
    daemon_pid_ = serving();
    ASSERT_GT(daemon_pid_, 0);
    EXPECT_EQ(Lines{kInput0}, run_lines(line_with(again, "--tarn_input_format")).lines);
    EXPECT_EQ(Lines{}, with_prefix(log_from(first), "WARN"));
}

// SIGTERM from the stop lines while an update waits for its erase (the daemon
// sleeps half the real time: a wait of 1 s or more): the update finishes and
// its client gets its answer, then the daemon ends, before the lines return.
TEST_F(ReadmeCutUpdate, StopLinesLetAnUpdateUnderWayFinish) {
    statement(prose_, "stop it with SIGTERM, which lets an update under way finish, its answer sent, before the daemon ends");
    ASSERT_EQ(3u, blocks_.size()) << prose_;
    update_line();
    start_daemon({"RIGMAN_SIM_TIME_SCALE=0.5"});
    const pid_t stopped = daemon_pid_;
    daemon_pid_ = -1;
    Background client("rigman/rigman", {"--mcu_burn_image", image_path_}, {"TARN_LOG_LEVEL=4"});
    ASSERT_TRUE(eventually([] { return count_prefix(boardsim::trace_lines(), kEraseCommand) > 0; }));
    EXPECT_EQ(0, run_lines(joined(blocks_[1])).status);
    const Lines log = daemon_log();
    const auto ended_at = std::find(log.begin(), log.end(), "INFO[RIGMAN]: Shutdown.");
    EXPECT_TRUE(ended_at != log.end() && holds(Lines(log.begin(), ended_at), "INFO[RIGMAN]: Success to update APROM"))
        << joined(log);
    const Lines answer = client.all_lines();
    EXPECT_TRUE(!answer.empty() && answer[0] == kFlags0) << joined(answer);
    EXPECT_EQ(image_, flash_image());
    EXPECT_TRUE(eventually([&] { return ended(stopped); }));
}

// A daemon killed while the update waits for the application's answer to its
// jump request, which the application ignores (the daemon sleeps three times
// the real time: the requests and their waits last 1 s or more): the next
// start warns of nothing and serves the old image, and the update then goes
// through at its first run.
TEST_F(ReadmeCutUpdate, DaemonEndedBeforeTheUpdateChangedAnythingServesTheOldImage) {
    statement(prose_, "A daemon ended before the update changed anything starts without a warning and serves the old "
                      "image: the update is still to be run");
    ASSERT_EQ(3u, blocks_.size()) << prose_;
    const std::string update = update_line();
    const std::vector<uint8_t> old_image = boardsim::mcu_application_flash();
    boardsim::set_mcu_jump_answer(true, boardsim::JumpAnswer::kNone);
    cut_update(kJumpRequest, "sleep 100000", {"RIGMAN_SIM_TIME_SCALE=3"});
    boardsim::set_mcu_jump_answer(false);
    EXPECT_EQ(old_image, boardsim::mcu_application_flash());

    const size_t first = daemon_log().size();
    ASSERT_EQ(0, run_lines(line_with(blocks_[0], "--daemon")).status);
    daemon_pid_ = serving();
    ASSERT_GT(daemon_pid_, 0);
    EXPECT_EQ(Lines{kInput0}, rigman({"--tarn_input_format", "0"}).lines);
    EXPECT_EQ(Lines{}, with_prefix(log_from(first), "WARN"));
    EXPECT_EQ(Lines{kFlags0}, run_lines(update).lines);
    EXPECT_EQ(image_, flash_image());
}

}  // namespace
