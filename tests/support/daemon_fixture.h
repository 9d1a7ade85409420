// Fixture of the end-to-end tests of the daemon: a fresh simulated root per
// test, the real "rigman --daemon" started on it (its log in a file of the
// root), client commands run as the user would, and the daemon stopped with
// SIGTERM. Simulator sleeps are not slept.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "log_lines.h"
#include "program.h"
#include "protocol.h"

using Lines = std::vector<std::string>;

// A program running in the background, its standard output read line by line.
class Background {
public:
    Background(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env);
    ~Background();  // ends it with SIGTERM if it still runs

    // Waits until the plain lines read so far satisfy done, or the deadline
    // passes; returns them.
    const Lines& lines_until(const std::function<bool(const Lines&)>& done,
                             std::chrono::milliseconds within = std::chrono::seconds(5));
    // Reads until the program closes its output; returns every line.
    const Lines& all_lines(std::chrono::milliseconds within = std::chrono::seconds(5));
    // Its exit status once it has ended, -1 when it did not exit normally.
    int wait();

private:
    bool read_some(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    Lines lines_;
};

// Whether a process has ended (gone, or a zombie nobody reaped yet).
bool ended(pid_t pid);

// The pid of the process that serves the socket at path, -1 when none does.
pid_t server_of(const std::string& socket_path);

// Whether the child pid ends within the bound (a bound against a hang); killed
// when it does not.
bool exits_within(pid_t pid, std::chrono::milliseconds bound = std::chrono::seconds(30));

// Polls done until it holds or within passes: a bound against a hang, never a
// wait for time to pass. Whether it held.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds within = std::chrono::seconds(10));

class DaemonTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual std::string board() const { return "WREN4HDMI_V14"; }

    // The settings every daemon of these tests runs with.
    static const std::vector<std::string> kDaemonSettings;

    // Runs "rigman --daemon" with these extra settings, its log to the root's
    // daemon.log, and waits for the starting process, which returns at once
    // (0 in the status); its pid, -1 when it failed.
    pid_t launch_daemon(const std::vector<std::string>& env = {});
    // Launches the daemon and waits until its service process answers.
    void start_daemon(const std::vector<std::string>& env = {});
    // Signals the service, then waits for it to end: true when it exited and
    // removed its socket.
    bool stop_daemon(int signo = SIGTERM);
    // Waits for a service process that ended on its own; true once it has.
    static bool service_ended(std::chrono::milliseconds within = std::chrono::seconds(30));
    // The service's pid once it answers, started by starter; -1 (a failure)
    // when none answers.
    static pid_t service_of(pid_t starter);
    // Whether the service becomes this process's child to reap (user-mode
    // QEMU refuses that: the service then goes to init).
    static bool can_reap();


    // One client command; its plain output lines.
    ProgramRun rigman(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
    // One client command: its lines, and what the daemon logged meanwhile.
    struct Command {
        Lines client;
        Lines daemon;
    };
    Command command(const std::vector<std::string>& args);
    // The daemon's log so far, plain lines with source lines as N.
    Lines daemon_log() const;
    // Waits until the daemon's log holds a line that starts with prefix.
    bool daemon_logged(const std::string& prefix, std::chrono::milliseconds within = std::chrono::seconds(20)) const;

    // A raw connection to the daemon's socket, -1 when refused.
    static int connect_raw();

    // Opens a connection that watches the input formats: from then on each
    // tick of the daemon reads the MCU's register file from 0 (kTickRead in
    // the trace), so that a test waits for ticks, not for time. Closed at the
    // end of the test.
    void watch_ticks();
    static const char kTickRead[];
    // Waits until n ticks more than the trace shows now have gone by.
    static bool ticks_pass(size_t n);

    // The MCU register-file record of board input i (the WREN4HDMI boards
    // report input i in record 3 - i).
    static void seed_resolution(int input, uint16_t lines_per_field, uint16_t width, uint8_t fps, uint8_t flags);

    // simroot on a directory inside the test's root with these board lines;
    // that directory then becomes the root of this test (and is removed with
    // it).
    ProgramRun make_board(const std::vector<std::string>& lines);

    pid_t daemon_pid_ = -1;
    std::string root_;

private:
    // Ends a service that still answers on the root's socket although the
    // test did not keep its pid (one that was not to start, say): SIGTERM,
    // then SIGKILL after a bound.
    static void end_unknown_service();

    int tick_watch_ = -1;
};
