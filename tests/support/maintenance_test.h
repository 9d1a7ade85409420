// Fixture of the maintenance commands' in-process tests: a WREN4HDMI_V14
// board brought up, other boards identified without a package, files of the
// test's own, and requests sent as another program might.
#pragma once
#include <string>

#include "board_command_test.h"
#include "boardsim/sim_root.h"

using Words = std::vector<std::string>;

inline Bytes payload(const __rigman_detail__::req_t& req) { return Bytes(req.u.raw, req.u.raw + req.h.payload_size); }

class MaintenanceTest : public BoardCommandTest {
protected:
    void start() { BoardCommandTest::start(kWren4HdmiV14); }
    // The board identified from now on; the MCU stays as it is.
    void identify(const std::string& board) {
        boardsim::write_board_file("/etc/board_info", board + "\n");
        logged([] { __tarn_boardinfo__::_init_(); });
    }
    std::string file_of(const std::string& name, const Bytes& bytes) {
        std::string path = root_ + "/" + name;
        boardsim::write_file(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    // A request built by hand, executed and printed.
    Exchange send(const __rigman_detail__::req_t& req) {
        Exchange x;
        x.req = req;
        x.daemon = execute(x.req, x.resp);
        x.client = print(x.resp);
        return x;
    }
};
