// The client's parser in tests: argv built from words with the program name
// added, set for the option chain and cleared again.
#pragma once
#include <string>
#include <vector>

#include "dispatch.h"
#include "log_lines.h"
#include "sim_test.h"

// The client's option chain on "rigman" followed by args; its log lines, with
// source lines as N, to log.
inline bool parse_command_line(std::vector<std::string> args, __rigman_detail__::req_t& req,
                               std::vector<std::string>* log = nullptr) {
    args.insert(args.begin(), "rigman");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    __rigman_detail__::g_argc = static_cast<int>(args.size());
    __rigman_detail__::g_argv = argv.data();
    bool ok = false;
    std::vector<std::string> lines = without_source_lines(logged([&] {
        __rigman_detail__::resp_t resp{};
        ok = __rigman_detail__::on_parse_impl(req, resp);
    }));
    __rigman_detail__::g_argc = 0;
    __rigman_detail__::g_argv = nullptr;
    if (log) *log = lines;
    return ok;
}
