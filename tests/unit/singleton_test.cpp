/*
 * Checks the lock that keeps a named program to one running process, through the pid file it holds
 * under the simulated root. A rival is a forked child that tries the same name and reports back by
 * its exit status and its output on a pipe.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Singleton.h"
#include "boardsim/backdoor.h"
#include "boardsim/sim_root.h"
#include "hang_bounds.h"
#include "log_lines.h"
#include "sim_test.h"

namespace {

using ZzUtils::Singleton;

class SingletonLock : public SimTest {
protected:
    std::string pid_file(const std::string& name) {
        std::string text;
        boardsim::read_file(boardsim::host_path(("/var/run/" + name + ".pid").c_str()), &text);
        return text;
    }

    struct Other {
        bool held;
        std::vector<std::string> lines;
    };
    // Takes the lock in a second process and reports whether it got it (a
    // forked child that runs our code: this process has no other thread).
    static Other in_another_process(const char* name) {
        int out[2];
        if (pipe(out) != 0) return {false, {"pipe failed"}};
        // Text still buffered here would be copied into the child and come out of the pipe as if
        // the child had logged it.
        fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            bool held;
            {
                Singleton lock(name);
                held = lock.mFd >= 0;
            }
            // Needed because _exit does not flush stdio, and the log lines would be lost.
            fflush(stdout);
            _exit(held ? 0 : 1);
        }
        // The parent's copy of the write end must go, or the read below would never see the end of
        // the output.
        close(out[1]);
        std::string text;
        // Read before reaping, as a child blocked on a full pipe would never exit.
        read_until_closed(out[0], &text);
        close(out[0]);
        int status = -1;
        const bool exited = reaped_within(pid, &status);
        return {exited && WIFEXITED(status) && WEXITSTATUS(status) == 0, without_source_lines(plain_lines(text))};
    }
};

TEST_F(SingletonLock, HeldByOneProcessRefusedToAnother) {
    {
        Singleton first("rigtest");
        ASSERT_GE(first.mFd, 0);
        EXPECT_EQ(std::to_string(getpid()) + "\n", pid_file("rigtest"));

        // The child inherits the first lock's descriptor, but its own Singleton opens the file
        // anew, and flock treats separate opens as rivals.
        Other second = in_another_process("rigtest");
        EXPECT_FALSE(second.held);
        EXPECT_EQ(std::vector<std::string>{"ERROR[ZzUtils]: Singleton(N): flock failed, err=11"}, second.lines);
        EXPECT_EQ(std::to_string(getpid()) + "\n", pid_file("rigtest"));  // still the holder's id

        EXPECT_TRUE(in_another_process("othername").held);  // another name is another lock
    }
    // Released with the object; the file stays.
    EXPECT_TRUE(in_another_process("rigtest").held);
    EXPECT_FALSE(pid_file("rigtest").empty());
}

TEST_F(SingletonLock, ALongerOldIdKeepsItsTail) {
    boardsim::write_board_file("/var/run/tail.pid", "123456789012\nold\n");
    Singleton lock("tail");
    ASSERT_GE(lock.mFd, 0);
    std::string mine = std::to_string(getpid()) + "\n";
    // The file is not truncated: an id of 4321 writes five characters over "12345" and leaves
    // "6789012" and the old second line.
    EXPECT_EQ(mine + std::string("123456789012\nold\n").substr(mine.size()), pid_file("tail"));
}

TEST_F(SingletonLock, RefusesPathsThatDoNotFitOrCannotOpen) {
    // "/var/run/" and ".pid" take 13 of the 4095 characters.
    const struct {
        // 4083 characters plus 13 make 4096, one too many; 4082 make 4095, which just fits and
        // gets as far as open.
        std::string name;
        const char* error;  // after "ERROR[ZzUtils]: Singleton(N): "
    } cases[] = {
        {std::string(4096 - 13, 'n'), "unexpected value, the pid file path of 4096 characters does not fit in 4095"},
        {std::string(4095 - 13, 'n'), "open failed, err=36"},  // fits; the file system refuses the name
        {"missing/dir", "open failed, err=2"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = without_source_lines(logged([&] {
            Singleton lock(c.name.c_str());
            EXPECT_EQ(-1, lock.mFd);
        }));
        EXPECT_EQ(std::vector<std::string>{std::string("ERROR[ZzUtils]: Singleton(N): ") + c.error}, lines);
    }
}

}  // namespace
