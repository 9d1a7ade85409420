// A stand-in for the rigman daemon: listens where the daemon would (in the
// test's simulated root, so make it after the root) and plays a script on the
// first connection, in a thread of its own.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "framing.h"
#include "hang_bounds.h"

class FakeDaemon {
public:
    FakeDaemon() {
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = __rigman_detail__::daemon_address();
        if (bind(listener_, (sockaddr*)&addr, sizeof addr) != 0 || listen(listener_, 5) != 0) ADD_FAILURE() << "cannot listen";
    }
    ~FakeDaemon() {
        join();
        close(listener_);
        unlink(__rigman_detail__::daemon_address().sun_path);
    }
    // Accepts one connection and runs script on it; the connection is closed after.
    void serve(std::function<void(int fd)> script) {
        thread_ = std::thread([this, script] {
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) {
                ADD_FAILURE() << "accept failed";
                return;
            }
            bound_waits(fd);
            script(fd);
            close(fd);
        });
    }
    // Waits for the script; a connection that never came fails the test.
    void join() {
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
    }

private:
    int listener_ = -1;
    std::thread thread_;
};
