// The date that the LYNX40 format hooks log, with the daemon's output and
// error on a socket that stopped reading (a log collector that hangs), and a
// "date" on its PATH that would hold a child: none at all, so that the shell
// says so on the stalled socket, or one that takes 30 s. Neither holds the
// service nor its end.
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>

#include "boardsim/backdoor.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "peer_probes.h"
#include "pipes.h"
#include "stalled_outputs.h"

namespace {

using Clock = std::chrono::steady_clock;

// How soon, in milliseconds, a client is answered and SIGTERM ends the
// daemon, however the date is come by.
const long long kPromptlyMs = 2000;

long long ms_since(Clock::time_point then) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count();
}

const struct DateOnPath {
    const char* name;
    const char* script;  // null: no "date" at all
} kDatesOnPath[] = {
    {"none", nullptr},
    {"one_that_takes_30_s", "#!/bin/sh\nsleep 30\nexec date \"$@\"\n"},
};

void PrintTo(const DateOnPath& d, std::ostream* os) { *os << d.name; }

class Lynx40Date : public StalledOutputTest, public ::testing::WithParamInterface<DateOnPath> {
protected:
    std::string board() const override { return "LYNX40"; }

    // The PATH the daemon runs with: a directory of the root's, with the
    // date of the case and nothing else, ahead of the test's own PATH when
    // there is a date to find.
    std::string path_with_date() const {
        const std::string dir = root_ + "/bin";
        mkdir(dir.c_str(), 0700);
        if (!GetParam().script) return dir;
        const std::string date = dir + "/date";
        boardsim::write_file(date, GetParam().script);
        chmod(date.c_str(), 0700);
        const char* path = getenv("PATH");
        return dir + ":" + (path ? path : "/usr/bin:/bin");
    }
};

INSTANTIATE_TEST_SUITE_P(DatesOnPath, Lynx40Date, ::testing::ValuesIn(kDatesOnPath),
                         [](const ::testing::TestParamInfo<DateOnPath>& info) { return std::string(info.param.name); });

TEST_P(Lynx40Date, NeverHoldsTheServiceNorItsEnd) {
    std::vector<std::string> settings = kDaemonSettings;
    settings.push_back("PATH=" + path_with_date());
    // Never read; its close at the end releases any writer that waits on it.
    const ClosedAtEnd reader(start_on(kStalledSocket, settings));
    ASSERT_GE(reader.fd, 0);

    // The first reading of each input runs the hooks, which log the date.
    Background monitor("rigman/rigman", {"--monitor_tarn_input_format"}, {"TARN_LOG_LEVEL=4"});
    const char kHookRead[] = "i2c w 0x64 55";
    ASSERT_TRUE(eventually([&] { return count_prefix(boardsim::trace_lines(), kHookRead) > 0; }))
        << "a monitor's start runs the hooks";
    const Clock::time_point hooked = Clock::now();
    EXPECT_TRUE(served(connect_raw()));
    EXPECT_LT(ms_since(hooked), kPromptlyMs) << "another client answered, in ms after the hooks began";
    EXPECT_EQ(5u, monitor.lines_until([](const Lines& l) { return l.size() >= 5; },
                                      std::chrono::milliseconds(kPromptlyMs)).size())
        << "the monitor has its inputs";

    const Clock::time_point asked = Clock::now();
    EXPECT_TRUE(stop_daemon()) << "SIGTERM ends it cleanly";
    EXPECT_LT(ms_since(asked), kPromptlyMs) << "ended, in ms after SIGTERM";
}

}  // namespace
