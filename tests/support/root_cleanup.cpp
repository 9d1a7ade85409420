// Every simulated root that a test makes is removed when the test ends,
// whatever its outcome; with RIGMAN_KEEP_FAILED_ROOTS=1 a failed test keeps
// its roots for a person to look at, and names them.
#include <gtest/gtest.h>

#include "boardsim/backdoor.h"
#include "kept_roots.h"

namespace {

class RootCleanup : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (test.result()->Failed() && keeping_failed_roots()) {
            for (const std::string& root : boardsim::keep_made_roots()) name_kept_root(root);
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
