// Log outputs that stop reading, for the built daemon: a pipe it reopens as
// its own, a socket and a FIFO it shares with whatever else writes there;
// each full before the daemon's first line. Also the other writers of a
// shared FIFO, and bad records that make the daemon log a line.
#pragma once
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "daemon_fixture.h"
#include "framing.h"
#include "pipes.h"

inline std::string fifo_path(const std::string& root) { return root + "/log.fifo"; }

// An output made full before the daemon starts, and read by nobody once it
// runs.
struct StalledOutput {
    const char* name;
    // The daemon's output, full; its reader's end once the daemon runs.
    void (*make)(const std::string& root, int* write_end, int* read_end);
    int (*attach)(const std::string& root, int read_end);
};

inline void PrintTo(const StalledOutput& o, std::ostream* os) { *os << o.name; }

inline int given_end(const std::string&, int read_end) { return read_end; }

// A FIFO the daemon cannot reopen as its own: its reader left before the start.
inline const StalledOutput kFifoWhoseReaderLeft = {
    "a FIFO whose reader left before the start",
    [](const std::string& root, int* write_end, int*) {
        ASSERT_EQ(0, mkfifo(fifo_path(root).c_str(), 0600));
        int reader = open(fifo_path(root).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        *write_end = open(fifo_path(root).c_str(), O_WRONLY | O_CLOEXEC);
        int filler = open(fifo_path(root).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        fill_pipe(filler);  // kept while a writer stays open
        close(filler);
        close(reader);
    },
    [](const std::string& root, int) { return open(fifo_path(root).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }};

// A socket whose reader stopped reading, as a log collector that hangs.
inline const StalledOutput kStalledSocket = {"a socket",
                                             [](const std::string&, int* write_end, int* read_end) {
                                                 int ends[2];
                                                 ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends));
                                                 fill_socket(ends[1]);
                                                 *write_end = ends[1];
                                                 *read_end = ends[0];
                                             },
                                             given_end};

// A pipe the daemon reopens as its own, and the FIFO it cannot reopen.
inline const StalledOutput kStalledOutputs[] = {
    {"a pipe",
     [](const std::string&, int* write_end, int* read_end) {
         int out[2];
         ASSERT_EQ(0, pipe2(out, O_CLOEXEC));
         fcntl(out[1], F_SETFL, O_NONBLOCK);
         fill_pipe(out[1]);
         fcntl(out[1], F_SETFL, 0);
         *write_end = out[1];
         *read_end = out[0];
     },
     given_end},
    kFifoWhoseReaderLeft,
};

// Outputs whose description the daemon shares with whatever it starts, in
// which a write waits while nobody reads: a socket, and the FIFO it could not
// reopen as its own.
inline const StalledOutput kSharedStalledOutputs[] = {kStalledSocket, kFifoWhoseReaderLeft};

class StalledOutputTest : public DaemonTest {
protected:
    // Starts the daemon with its standard output and error on output, full
    // (its starter never waits either); the reader's end once the service
    // runs, -1 after a failure.
    int start_on(const StalledOutput& output, const std::vector<std::string>& settings) {
        int write_end = -1, read_end = -1;
        output.make(root_, &write_end, &read_end);
        if (write_end < 0) return -1;
        pid_t starter = start_program("rigman/rigman", {"--daemon"}, settings, write_end, {}, write_end);
        EXPECT_TRUE(exits_within(starter));
        daemon_pid_ = service_of(starter);
        const int reader = daemon_pid_ > 0 ? output.attach(root_, read_end) : -1;
        EXPECT_EQ(0, fcntl(write_end, F_GETFL) & O_NONBLOCK) << "the description the starter shares keeps its flags";
        close(write_end);
        return reader;
    }
};

// Processes that write records of 512 bytes to the same FIFO as the daemon,
// waiting when it is full, until they are stopped (the reader drained until
// each has seen it).
class OtherWriters {
public:
    OtherWriters(const std::string& fifo, int reader, int count) : reader_(reader), count_(count) {
        for (int i = 0; i < count; ++i) {
            std::shared_ptr<Progress> progress = progress_;
            std::thread([progress, fifo, i] {
                int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                const std::string record = "W" + std::to_string(i) + ":" + std::string(508, 'w') + "\n";
                while (fd >= 0 && !progress->stop && write(fd, record.data(), record.size()) > 0) {
                }
                if (fd >= 0) close(fd);
                ++progress->ended;
            }).detach();
        }
    }
    ~OtherWriters() {
        progress_->stop = true;
        eventually([&] {
            drain(reader_);
            return progress_->ended == count_;
        });
    }

private:
    // Shared with the writers: one that a failed test leaves waiting still
    // has it once this object is gone.
    struct Progress {
        std::atomic<bool> stop{false};
        std::atomic<int> ended{0};
    };
    int reader_;
    int count_;
    std::shared_ptr<Progress> progress_ = std::make_shared<Progress>();
};

// A bad record on a fresh connection, sent without waiting for anything.
inline void send_bad_record() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = __rigman_detail__::daemon_address();
    const __rigman_detail__::header_t bad = {0x777, 0};
    if (connect(fd, (const sockaddr*)&addr, sizeof addr) == 0) send(fd, &bad, sizeof bad, MSG_NOSIGNAL);
    close(fd);
}
