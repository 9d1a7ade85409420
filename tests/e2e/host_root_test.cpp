// The host's own root is no simulated root: every program that takes a root
// refuses "/" in each of its spellings with one line, before it makes
// anything there. A program that took it would write into the host's root,
// so each runs in a jail: a private mount namespace whose "/" is a directory
// of the test's own, where the host's system directories and the build are
// seen read-only. Where no such namespace can be made the test is skipped;
// the rule's function is tested on the names in the unit tests.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "boardsim/sim_root.h"
#include "hang_bounds.h"
#include "program.h"
#include "sim_test.h"

namespace {

namespace fs = std::filesystem;

// What the jail's keeper exits with when a step of the jail failed: the
// program was not run.
const int kNoJail = 100;

using Lines = std::vector<std::string>;

// A directory that stands for "/" to the programs run in it.
class Jail {
public:
    Jail() {
        char name[] = "/tmp/rigman-jail.XXXXXX";
        if (!mkdtemp(name)) ADD_FAILURE() << "cannot make the jail's directory";
        dir_ = name;
        make("tmp");
        see("/proc");
        see("/usr");
        // The host's other system directories: links where the host has links
        // (to usr/...), else seen as they are.
        for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
            std::error_code ec;
            if (fs::is_symlink(top, ec))
                fs::create_symlink(fs::read_symlink(top, ec), dir_ + top, ec);
            else if (fs::is_directory(top, ec))
                see(top);
        }
        see(RIGMAN_BUILD_DIR);
        // A cross build's emulator, where it lies outside what the jail sees.
        for (const std::string& word : emulator()) {
            std::error_code ec;
            const std::string emulator = fs::canonical(word, ec).string();
            if (ec || emulator[0] != '/') continue;
            bool seen = false;
            for (const std::string& dir : seen_) seen = seen || emulator.rfind(dir + "/", 0) == 0;
            if (!seen) see(fs::path(emulator).parent_path().string());
        }
        struct stat st;
        stat(dir_.c_str(), &st);
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        uid_map_ = "0 " + std::to_string(getuid()) + " 1";
        gid_map_ = "0 " + std::to_string(getgid()) + " 1";
    }
    ~Jail() {
        std::error_code ec;
        fs::remove_all(dir_, ec);  // the mounts lived in the keeper's namespace only
    }

    // Every name in the jail, directories too, with each file's size.
    std::vector<std::string> contents() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
            std::string name = fs::relative(e.path(), dir_).string();
            if (e.is_regular_file(ec)) name += " " + std::to_string(e.file_size(ec));
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs a built program in the jail with its standard output and error on
    // out_fd: its exit status, kNoJail when the jail could not be made, -1
    // when it did not end.
    int run(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env,
            int out_fd) const {
        // Everything the keeper and the program need is made before the fork.
        std::vector<std::string> words = program_command(path, args), settings = environment_with(env);
        std::vector<char*> argv = pointers(words), envp = pointers(settings);

        const pid_t keeper = fork();
        if (keeper == 0) keep(argv.data(), envp.data(), out_fd);
        int status;
        if (keeper < 0 || !reaped_within(keeper, &status) || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

private:
    void make(const std::string& rel) {
        std::error_code ec;
        fs::create_directories(dir_ + "/" + rel, ec);
    }

    // The host's directory at the same place in the jail, read-only.
    void see(const std::string& host_dir) {
        make(host_dir);
        seen_.push_back(host_dir);
        targets_.push_back(dir_ + host_dir);
    }

    static bool write_text(const char* file, const std::string& text) {
        const int fd = open(file, O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == (ssize_t)text.size();
        if (fd >= 0) close(fd);
        return ok;
    }

    // In the forked child, system calls only. It enters new namespaces
    // (mount, process ids, and users when it may), keeps its mounts to
    // itself, mounts the seen directories read-only, makes the jail its "/",
    // and runs the program as the namespace's first process: when it ends,
    // whatever it left running ends with it. Any step that fails ends the
    // child before the program runs.
    [[noreturn]] void keep(char* const* argv, char* const* envp, int out_fd) const {
        const int kShared = CLONE_NEWNS | CLONE_NEWPID;
        if (unshare(CLONE_NEWUSER | kShared) == 0) {
            if (!write_text("/proc/self/setgroups", "deny") || !write_text("/proc/self/uid_map", uid_map_) ||
                !write_text("/proc/self/gid_map", gid_map_))
                _exit(kNoJail);
        } else if (unshare(kShared) != 0) {
            _exit(kNoJail);
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kNoJail);
        for (size_t i = 0; i < seen_.size(); ++i) {
            const char* target = targets_[i].c_str();
            struct statvfs fs;
            if (mount(seen_[i].c_str(), target, nullptr, MS_BIND | MS_REC, nullptr) != 0 || statvfs(target, &fs) != 0)
                _exit(kNoJail);
            // The flags a namespace may not take away stay as they are.
            const unsigned long kept = ((fs.f_flag & ST_NOSUID) ? MS_NOSUID : 0) |
                                       ((fs.f_flag & ST_NODEV) ? MS_NODEV : 0) |
                                       ((fs.f_flag & ST_NOEXEC) ? MS_NOEXEC : 0);
            if (mount(nullptr, target, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept, nullptr) != 0)
                _exit(kNoJail);
        }
        struct stat st;
        if (chroot(dir_.c_str()) != 0 || chdir("/") != 0 || stat("/", &st) != 0 || st.st_dev != dev_ ||
            st.st_ino != ino_)
            _exit(kNoJail);
        const pid_t program = fork();
        if (program == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out_fd, 1);
            dup2(out_fd, 2);
            execve(argv[0], argv, envp);
            _exit(127);
        }
        int status;
        if (program < 0 || waitpid(program, &status, 0) != program) _exit(kNoJail);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }

    std::string dir_;
    std::vector<std::string> seen_, targets_;
    std::string uid_map_, gid_map_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

// Every program that takes a root, each as it is told the root: simroot by
// its DIR (put before args), the others by RIGMAN_SIM_ROOT.
const struct {
    const char* path;
    std::vector<std::string> args;
    bool root_as_argument;
    int refused_status;
} kPrograms[] = {
    {"rigman/rigman", {"--daemon"}, false, 0},
    {"rigman/rigman", {"--board_type"}, false, 0},
    {"pinpoke/pinpoke", {"0", "0"}, false, 1},
    {"boardsim/siminput", {"0", "720", "1280", "50", "0"}, false, 1},
    {"boardsim/simroot", {"WREN4HDMI_V14"}, true, 1},
};

// The host's root as each is named, and as the refusal names it (without
// its trailing slashes).
const struct {
    const char* name;
    const char* named;
} kHostRoots[] = {{"/", "/"}, {"//", "/"}, {"/.", "/."}, {"/tmp/..", "/tmp/.."}};

TEST(HostRoot, EveryProgramRefusesTheHostsRootAndMakesNothingThere) {
    const std::string out = boardsim::make_root() + "/out";
    Jail jail;
    const std::vector<std::string> before = jail.contents();
    for (const auto& p : kPrograms) {
        for (const auto& r : kHostRoots) {
            SCOPED_TRACE(p.path + (" " + p.args[0]) + " " + r.name);
            std::vector<std::string> args = p.args, env = {"TARN_LOG_LEVEL=9", "RIGMAN_SIM_TIME_SCALE=0"};
            if (p.root_as_argument)
                args.insert(args.begin(), r.name);
            else
                env.push_back(std::string("RIGMAN_SIM_ROOT=") + r.name);
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const int status = jail.run(p.path, args, env, fd);
            close(fd);
            if (status == kNoJail) GTEST_SKIP() << "no private mount namespace can be made here";
            std::string text;
            boardsim::read_file(out, &text);
            EXPECT_EQ(p.refused_status, status);
            EXPECT_EQ(Lines{program_path(p.path) + ": " + r.named + " is the host's own root"}, plain_lines(text));
            EXPECT_EQ(before, jail.contents()) << "nothing made in the root it names";
        }
    }
}

}  // namespace
