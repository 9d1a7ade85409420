// Every simulated root that a test makes is removed when the test ends,
// whatever its outcome; with RIGMAN_KEEP_FAILED_ROOTS=1 a failed test keeps
// its roots for a person to look at, and names them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boardsim/backdoor.h"

namespace {

class RootCleanup : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const char* keep = getenv("RIGMAN_KEEP_FAILED_ROOTS");
        if (test.result()->Failed() && keep && strcmp(keep, "1") == 0) {
            for (const std::string& root : boardsim::keep_made_roots())
                printf("simulated root kept: %s\n", root.c_str());
            return;
        }
        boardsim::remove_made_roots();
    }
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RootCleanup);
    return true;
}();

}  // namespace
