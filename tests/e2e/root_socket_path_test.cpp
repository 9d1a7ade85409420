// A simulated root too long for the daemon's socket path: bound or connected,
// the path would be cut short, and the cut path can be another root's socket.
// Every program that takes a root refuses such a root with one line, before
// it makes it; trailing slashes name the same root. The longest root that
// fits still serves.
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/board_fitting.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "hang_bounds.h"
#include "sim_test.h"

namespace {

namespace fs = std::filesystem;

const size_t kSocketPath = sizeof "/var/rigman_mq" - 1;
const size_t kWhole = sizeof(sockaddr_un::sun_path) - 1;  // what a socket address holds of a path

// Root lengths around the limit: the longest that fits, one too long (the
// path cut inside the root), the root itself the cut path, and a root whose
// cut path lies beside it, where another root's socket can be.
const struct {
    size_t length;
    bool fits;
} kRoots[] = {
    {kWhole - kSocketPath, true},
    {kWhole - kSocketPath + 1, false},
    {kWhole, false},
    {kWhole + 33, false},
};

// Every program that takes a root, each as it is told the root: simroot by
// its DIR (put before args), the others by RIGMAN_SIM_ROOT. A root that fits
// is made, with the default board, and simroot says so in made.
const struct {
    const char* path;
    std::vector<std::string> args;
    bool root_as_argument;
    int refused_status;
    const char* made;
} kPrograms[] = {
    {"rigman/rigman", {"--daemon"}, false, 0, nullptr},
    {"rigman/rigman", {"--board_type"}, false, 0, nullptr},
    {"pinpoke/pinpoke", {"0", "0"}, false, 1, nullptr},
    {"boardsim/siminput", {"0", "720", "1280", "50", "0"}, false, 1, nullptr},
    {"boardsim/simroot", {"WREN4HDMI_V14"}, true, 1, ": board 0x0004E138, 4 EDID memories"},
};

// Takes every connection made to path and closes it at once, in a thread of
// its own, counting them.
class Listener {
public:
    explicit Listener(const std::string& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr = __rigman_detail__::socket_address(path);
        if (bind(fd_, (sockaddr*)&addr, sizeof addr) != 0 || listen(fd_, 5) != 0) ADD_FAILURE() << "cannot listen";
        thread_ = std::thread([this] {
            for (int fd; (fd = accept(fd_, nullptr, nullptr)) >= 0; close(fd)) ++taken_;
        });
    }
    ~Listener() {
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
        unlink(path_.c_str());
    }
    int taken() const { return taken_; }

private:
    std::string path_;
    int fd_ = -1;
    std::atomic<int> taken_{0};
    std::thread thread_;
};

class LongRoot : public ::testing::Test {
protected:
    void SetUp() override { dir_ = boardsim::make_root(); }
    void TearDown() override { end_services(); }

    // A root of length characters in the test's directory, laid out; each of
    // a letter of its own, so that none is the cut path of another.
    std::string root_of_length(size_t length) {
        std::string root = dir_ + "/" + std::string(length - dir_.size() - 1, (char)('a' + roots_++));
        EXPECT_TRUE(boardsim::lay_out_root(root, "WREN4HDMI_V14\n"));
        return root;
    }

    // A root of length characters that does not exist, in a directory that
    // does not exist either; each under a number of its own.
    std::string missing_root_of_length(size_t length) {
        const std::string parent = dir_ + "/" + std::to_string(roots_++);
        return parent + "/" + std::string(length - parent.size() - 1, 'r');
    }

    // One run of a program, its log silenced: what it prints on standard
    // output and error, and its status in *status.
    Lines run(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
              int* status) const {
        const std::string out = dir_ + "/out";
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<std::string> settings = {"TARN_LOG_LEVEL=9", "RIGMAN_SIM_TIME_SCALE=0"};
        settings.insert(settings.end(), env.begin(), env.end());
        pid_t pid = start_program(program, args, settings, fd, {}, fd);
        close(fd);
        *status = -1;
        int wait_status;
        if (pid > 0 && reaped_within(pid, &wait_status) && WIFEXITED(wait_status)) *status = WEXITSTATUS(wait_status);
        std::string text;
        boardsim::read_file(out, &text);
        return plain_lines(text);
    }

    Lines rigman(const std::vector<std::string>& args, const std::string& root, int* status) const {
        return run("rigman/rigman", args, {"RIGMAN_SIM_ROOT=" + root}, status);
    }

    static std::string refusal(const std::string& root, const std::string& program = "rigman/rigman") {
        return program_path(program) + ": " + root + " is too long for the daemon's socket path";
    }

    // The sockets in the test's directory.
    std::vector<std::string> sockets() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
            if (e.is_socket(ec)) found.push_back(e.path().string());
        return found;
    }

    // Ends every daemon that serves a socket in the test's directory, so that
    // none outlives the test.
    void end_services() const {
        for (const std::string& path : sockets()) {
            eventually(
                [&] {
                    const pid_t pid = server_of(path);
                    if (pid < 0 || pid == getpid()) return true;
                    // A connection made during the hand-over names the starter, which has gone.
                    if (kill(pid, SIGTERM) == 0) eventually([&] { return ended(pid); }, kHangBound);
                    return false;
                },
                kHangBound);
        }
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    std::string dir_;
    int roots_ = 0;
};

TEST_F(LongRoot, DaemonDoesNotStartOnARootTooLongForItsSocket) {
    for (const auto& r : kRoots) {
        SCOPED_TRACE(r.length);
        const std::string root = root_of_length(r.length);
        int status;
        const Lines lines = rigman({"--daemon"}, root, &status);
        EXPECT_EQ(0, status);
        if (r.fits) {
            EXPECT_EQ(Lines{}, lines);
            EXPECT_EQ(std::vector<std::string>{root + "/var/rigman_mq"}, sockets());
        } else {
            EXPECT_EQ(Lines{refusal(root)}, lines);
            EXPECT_EQ(std::vector<std::string>{}, sockets()) << "nothing bound, at the cut path or elsewhere";
        }
        end_services();
    }
}

TEST_F(LongRoot, EveryProgramRefusesAMissingRootTooLongBeforeItIsMade) {
    for (const auto& p : kPrograms) {
        for (const auto& r : kRoots) {
            for (const char* slashes : {"", "/", "///"}) {
                SCOPED_TRACE(p.path + (" " + p.args[0]) + " " + std::to_string(r.length) + slashes);
                const std::string root = missing_root_of_length(r.length);
                const fs::path parent = fs::path(root).parent_path();
                std::vector<std::string> args = p.args, env;
                if (p.root_as_argument)
                    args.insert(args.begin(), root + slashes);
                else
                    env.push_back("RIGMAN_SIM_ROOT=" + root + slashes);
                int status;
                const Lines lines = run(p.path, args, env, &status);
                // Whatever the slashes, the root is the directory without them.
                if (r.fits) {
                    EXPECT_EQ(0, status);
                    EXPECT_EQ(p.made ? Lines{root + p.made} : Lines{}, lines);
                } else {
                    EXPECT_EQ(p.refused_status, status);
                    EXPECT_EQ(Lines{refusal(root, p.path)}, lines);
                }
                // One that fits is made with the default board, as on first use.
                EXPECT_EQ(r.fits, fs::exists(fs::path(root) / "etc/board_info"));
                if (!r.fits) {
                    EXPECT_FALSE(fs::exists(parent)) << "nothing made, not even the directory above";
                }
                end_services();
            }
        }
    }
}

// An empty DIR names no root: its files would be the host's own.
TEST_F(LongRoot, SimrootRefusesAnEmptyName) {
    int status;
    const Lines lines = run("boardsim/simroot", {"", "WREN4HDMI_V14"}, {}, &status);
    EXPECT_EQ(1, status);
    EXPECT_EQ(Lines{program_path("boardsim/simroot") + ": a root needs a name"}, lines);
}

TEST_F(LongRoot, ClientDoesNotConnectToTheCutPath) {
    for (const auto& r : kRoots) {
        SCOPED_TRACE(r.length);
        const std::string root = root_of_length(r.length);
        const std::string cut = (root + "/var/rigman_mq").substr(0, kWhole);
        // Where a daemon bound at the cut path would listen; the root itself
        // when the cut leaves only the root.
        std::unique_ptr<Listener> listener;
        if (cut != root) listener.reset(new Listener(cut));
        int status;
        const Lines lines = rigman({"--board_type"}, root, &status);
        EXPECT_EQ(0, status);
        EXPECT_EQ(r.fits ? Lines{} : Lines{refusal(root)}, lines);
        if (listener) {
            EXPECT_EQ(r.fits ? 1 : 0, listener->taken());
        }
    }
}

}  // namespace
