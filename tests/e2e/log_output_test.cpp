// The built daemon's log on a pipe that the test fills and reads: the lines
// it cannot take are told once for each loss, and a line it takes in part is
// finished before the next one starts.
#include <chrono>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "daemon_fixture.h"
#include "framing.h"
#include "peer_probes.h"
#include "pipes.h"
#include "sim_test.h"

using namespace __rigman_detail__;

namespace {

class LogOutput : public DaemonTest {
protected:
    void TearDown() override {
        DaemonTest::TearDown();
        if (read_ >= 0) close(read_);
        if (write_ >= 0) close(write_);
    }

    // Starts the daemon with its standard output on a fresh pipe and takes
    // what it logged at its start.
    void start_on_pipe(const std::vector<std::string>& settings) {
        int out[2];
        ASSERT_EQ(0, pipe2(out, O_CLOEXEC));
        read_ = out[0];
        write_ = out[1];
        pid_t starter = start_program("rigman/rigman", {"--daemon"}, settings, write_);
        ASSERT_TRUE(exits_within(starter));
        daemon_pid_ = service_of(starter);
        ASSERT_GT(daemon_pid_, 0);
        ASSERT_TRUE(served(connect_raw()));
        // The starter that shared the test's descriptions has ended; the
        // service writes through a description of its own.
        fcntl(write_, F_SETFL, O_NONBLOCK);
        drain(read_);
    }
    int read_ = -1;
    int write_ = -1;
};

TEST_F(LogOutput, LostLinesAreToldOnceForEachLoss) {
    start_on_pipe(kDaemonSettings);
    watch_ticks();
    const std::string kLost = "WARN[ZzLog]: lost ";
    for (int lost : {5, 8}) {
        fill_pipe(write_);
        for (int i = 0; i < lost; ++i) EXPECT_TRUE(refused_unknown_record(connect_raw()));
        // Room again: the next tick tells; the ticks after it do not.
        std::string text = drain(read_);
        EXPECT_TRUE(eventually([&] {
            text += drain(read_);
            return count_prefix(plain_lines(text), kLost) > 0;
        }, std::chrono::seconds(20))) << lost;
        ASSERT_TRUE(ticks_pass(5));
        text += drain(read_);
        EXPECT_EQ(Lines{kLost + std::to_string(lost) + " log lines: the output did not take them"},
                  with_prefix(plain_lines(text), kLost));
    }
    EXPECT_TRUE(served(connect_raw()));
}

TEST_F(LogOutput, RestOfALineTakenInPartGoesOutBeforeTheNextLine) {
    // Ticks far apart, so that the next line, not a tick, finds the rest owed.
    start_on_pipe({"TARN_LOG_LEVEL=0", "TARN_RIGMAN_POLLING_DURATION=10000"});
    const size_t filler = fill_pipe(write_);
    // Room for two pages of a line of about 16 KiB: a path of 4,094 control
    // bytes, each logged as \xNN.
    char room[8192];
    ASSERT_EQ((ssize_t)sizeof room, read(read_, room, sizeof room));
    const std::string path = "/" + std::string(4094, '\x01');
    std::string escaped = "/";
    for (size_t i = 1; i < path.size(); ++i) escaped += "\\x01";
    const std::string long_line = "ERROR[RIGMAN]: file_accessible(N): File \"" + escaped + "\" access failed, errno=36";
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, rigman({"--mcu_burn_edid", "0", path}).lines);

    std::string text = drain(read_);
    ASSERT_GT(text.size(), filler - sizeof room);
    text.erase(0, filler - sizeof room);
    ASSERT_NE('\n', text.back()) << "the pipe took part of the long line: " << text.size() << " bytes";
    EXPECT_TRUE(refused_unknown_record(connect_raw()));
    const std::string next_line = "ERROR[RIGMAN]: on_req(N): req.h.id = 0x777, unexpected value";
    EXPECT_TRUE(eventually([&] {
        text += drain(read_);
        return text.find("0x777, unexpected value\n") != std::string::npos;
    }, std::chrono::seconds(20)));

    // Every line whole, none inside another.
    const Lines lines = without_source_lines(plain_lines(text));
    std::string sizes;
    for (const std::string& line : lines) sizes += std::to_string(line.size()) + " ";
    ASSERT_EQ(2u, lines.size()) << "lines of " << sizes << "characters";
    EXPECT_TRUE(lines[0] == long_line) << "the long line, " << lines[0].size() << " characters of "
                                       << long_line.size();
    EXPECT_EQ(next_line, lines[1]);
}

}  // namespace
