// The test process's working directory for a scope: the programs it starts
// inherit it, and the one before is given back at its end (even when it was
// removed meanwhile).
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir) : back_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        EXPECT_EQ(0, chdir(dir.c_str())) << dir;
    }
    ~WorkingDirectory() {
        EXPECT_EQ(0, fchdir(back_));
        close(back_);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    int back_;
};
