// The host's own root is no simulated root: named in any spelling, through
// a link, or relative to the working directory, it is refused; a name that
// only looks like it is not.
#include <gtest/gtest.h>

#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/sim_root.h"
#include "working_directory.h"

namespace {

// As many ".." as the directory has names: from it, the host's root.
std::string up_to_host_root(const std::string& dir) {
    std::string up = "..";
    for (char c : dir.substr(1))
        if (c == '/') up += "/..";
    return up;
}

TEST(HostRoot, EverySpellingOfTheHostsRootIsIt) {
    const std::string dir = boardsim::make_root();
    ASSERT_EQ(0, symlink("/", (dir + "/to_host_root").c_str()));
    ASSERT_EQ(0, symlink("/tmp", (dir + "/to_tmp").c_str()));
    ASSERT_EQ(0, symlink("/nowhere/..", (dir + "/dangling").c_str()));
    WorkingDirectory in(dir);
    const struct {
        std::string name;
        bool host_root;
    } kNames[] = {
        {"/", true},
        {"//", true},
        {"/.", true},
        {"/tmp/..", true},
        {"//tmp//..//.", true},
        {"/..", true},
        {"/nowhere/..", true},  // cleaned by its words, whether "/nowhere" exists or not
        {dir + "/to_host_root", true},
        {"to_host_root", true},
        {up_to_host_root(dir), true},
        {up_to_host_root(dir) + "/..", true},
        {"/tmp", false},
        {"/tmp/.", false},
        {dir + "/to_tmp", false},
        {"dangling", false},  // a link is followed only when it leads somewhere
        {".", false},
        {"..", false},
        {"root", false},
    };
    for (const auto& n : kNames) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(n.host_root, boardsim::is_host_root(n.name));
    }
}

// The refusal is one line, after the trailing slashes are dropped as for
// any root; the other rules still hold.
TEST(HostRoot, TheRuleRefusesItWithOneLine) {
    const struct {
        const char* name;
        bool fits;
        const char* line;
    } kCases[] = {
        {"/", false, "prog: / is the host's own root\n"},
        {"//", false, "prog: / is the host's own root\n"},
        {"/.", false, "prog: /. is the host's own root\n"},
        {"/tmp/../", false, "prog: /tmp/.. is the host's own root\n"},
        {"", false, "prog: a root needs a name\n"},
        {"/tmp/rigman-sim.Ab12Cd", true, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string dir;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(c.fits, boardsim::root_fits("prog", c.name, &dir));
        EXPECT_EQ(c.line, ::testing::internal::GetCapturedStderr());
    }
}

}  // namespace
