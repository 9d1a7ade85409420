// Fixture of the board commands' in-process tests: a simulated board whose
// package has run, the client's parser and printer and the daemon's executor
// driven through the option chain and the id switches, and the MCU register
// file to check their effect in.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "HI3531ASOC_MCU.h"
#include "TARNBoardInfo.h"
#include "WREN4HDMI.h"
#include "boardsim/backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "command_line.h"
#include "dispatch.h"
#include "led_property_records.h"
#include "log_lines.h"
#include "s_mcu.h"
#include "s_mcu_test.h"

using Lines = std::vector<std::string>;

// The board packages that exist, by the name of /etc/board_info.
struct Package {
    const char* name;
    uint32_t code;
    void (*run)(HI3531ASOC_MCU&);
    void (*stop)();
};
const Package kWren4Hdmi = {"WREN4HDMI", 0x0004E134, _wren4hdmi_detail_::Run, _wren4hdmi_detail_::Stop};
const Package kWren4HdmiV12 = {"WREN4HDMI_V12", 0x0004E136, _wren4hdmi_v12_detail_::Run, _wren4hdmi_v12_detail_::Stop};
const Package kWren4HdmiV13 = {"WREN4HDMI_V13", 0x0004E137, _wren4hdmi_v13_detail_::Run, _wren4hdmi_v13_detail_::Stop};
const Package kWren4HdmiV14 = {"WREN4HDMI_V14", 0x0004E138, _wren4hdmi_v14_detail_::Run, _wren4hdmi_v14_detail_::Stop};
const Package kRevisions[] = {kWren4HdmiV12, kWren4HdmiV13, kWren4HdmiV14};

// A request's wire bytes: header and payload.
inline Bytes wire(const __rigman_detail__::req_t& req) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&req);
    return Bytes(p, p + 8 + std::min<size_t>(req.h.payload_size, sizeof req.u));
}

// The first n bytes of an answer record.
inline Bytes answer(const __rigman_detail__::resp_t& resp, size_t n) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&resp);
    return Bytes(p, p + n);
}

// A record's bytes from a list of u32 words, then single bytes.
inline Bytes words(std::initializer_list<uint32_t> ws, const Bytes& bytes = {}) {
    Bytes out;
    for (uint32_t w : ws)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

class BoardCommandTest : public SMcuTest {
protected:
    void TearDown() override {
        logged([&] {
            if (package_) package_->stop();
        });
        SMcuTest::TearDown();
    }

    // The board identified, its MCU opened and its package run, quietly; the
    // register file then filled with kFill.
    void start(const Package& package) {
        boardsim::write_board_file("/etc/board_info", std::string(package.name) + "\n");
        logged([&] {
            if (package_) package_->stop();
            package_ = &package;
            __tarn_boardinfo__::_init_();
            __rigman_detail__::s_mcu.Destroy();
            __rigman_detail__::s_mcu.Create();
            package.run(__rigman_detail__::s_mcu);
        });
        fill();
    }
    static void fill() {
        fill_register_file();
        boardsim::clear_trace();
    }
    static Bytes file() { return register_file(); }

    // The client's parser on the command line args (program name added).
    bool parse(const std::vector<std::string>& args, __rigman_detail__::req_t& req, Lines* log = nullptr) {
        return parse_command_line(args, req, log);
    }

    // The daemon's executor on req, with the answer cleared first as the
    // daemon does; its lines and the board package's (not the MCU driver's).
    Lines execute(__rigman_detail__::req_t& req, __rigman_detail__::resp_t& resp, bool keep = true) {
        resp = __rigman_detail__::resp_t{};
        return rigman_lines(logged([&] { EXPECT_EQ(keep, __rigman_detail__::on_req_impl(req, resp)); }));
    }

    // The client's printer on resp.
    Lines print(__rigman_detail__::resp_t& resp, bool ok = true) {
        __rigman_detail__::req_t req{};
        return without_source_lines(logged([&] { EXPECT_EQ(ok, __rigman_detail__::on_resp_impl(req, resp)); }));
    }

    // One command line through parser, executor and printer.
    struct Exchange {
        __rigman_detail__::req_t req{};
        __rigman_detail__::resp_t resp{};
        Lines daemon, client;
    };
    Exchange run(const std::vector<std::string>& args, bool keep = true) {
        Exchange x;
        EXPECT_TRUE(parse(args, x.req)) << ::testing::PrintToString(args);
        x.daemon = execute(x.req, x.resp, keep);
        x.client = print(x.resp);
        return x;
    }

    const Package* package_ = nullptr;
};

// The daemon's line for a board without the command's function.
inline std::string no_function(uint32_t board) {
    char line[96];
    snprintf(line, sizeof line, "ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = 0x%08X, unexpected value", board);
    return line;
}
