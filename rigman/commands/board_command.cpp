/*
 * Builds request payloads from the command line and fills in and checks the answers to them. The
 * client calls one of the parse functions, which set the header's id and payload_size with the
 * data, and later hands the answer to answers or print_flags. In between, the daemon prepares its
 * answer with answer or answer_flags and asks carries before it reads the payload.
 */
#include "board_command.h"

#include <algorithm>
#include <cstring>

#include "TARNBoardInfo.h"
#include "ZzUtils.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

const char kParser[] = "on_parse";
const char kExecutor[] = "on_req";
const char kPrinter[] = "on_resp";

bool parse_number(int arg, uint32_t& value) {
    if (arg >= g_argc) return false;
    unsigned int number;
    if (!ZzUtils::StrToNumber(g_argv[arg], &number)) {
        __log_print_error("%s(%d): failed to parse %s to number", kParser, __LINE__, g_argv[arg]);
        return false;
    }
    value = number;
    return true;
}

bool parse_words(req_t& req, uint32_t id, int words) {
    req.h.id = id;
    req.h.payload_size = 0;
    for (int i = 0; i < words; ++i) {
        uint32_t word;
        if (!parse_number(2 + i, word)) return false;
        memcpy(req.u.raw + req.h.payload_size, &word, sizeof word);
        // payload_size is also the write offset, so it starts at 0 and grows after the copy: two
        // words land at 0 and 4 and leave it at 8.
        req.h.payload_size += sizeof word;
    }
    return true;
}

bool parse_bytes(int first, uint8_t* bytes) {
    for (int arg = first; arg < g_argc; ++arg) {
        uint32_t value;
        if (!parse_number(arg, value)) return false;
        // Higher bits are dropped without an error: 300 (0x12C) is stored as 0x2C.
        bytes[arg - first] = static_cast<uint8_t>(value);
    }
    return true;
}

bool parse_words_and_bytes(req_t& req, uint32_t id, int words) {
    // With words = 2 and three arguments, given is 2 and the third goes to byte 8, for a payload
    // of 9. With one argument given is 1 and the payload is 4; the parser accepts that, and
    // carries can refuse it.
    const int given = std::min(words, std::max(g_argc - 2, 0));
    if (!parse_words(req, id, given) || !parse_bytes(2 + given, req.u.raw + req.h.payload_size)) return false;
    req.h.payload_size += static_cast<uint32_t>(std::max(g_argc - 2 - given, 0));
    return true;
}

bool parse_nothing(req_t& req, uint32_t id, uint32_t size) {
    req.h.id = id;
    req.h.payload_size = size;
    memset(req.u.raw, 0, size);
    return true;
}

void answer(const req_t& req, resp_t& resp, uint32_t payload_size) {
    resp.h.id = resp_id(req.h.id);
    resp.h.payload_size = payload_size;
}

void answer_flags(const req_t& req, resp_t& resp) {
    answer(req, resp, sizeof resp.u.flags);
    resp.u.flags = -1;
}

bool carries(const req_t& req, uint32_t size) {
    if (req.h.payload_size >= size) return true;
    __log_print_error("%s(%d): req.h.payload_size = %u, unexpected value", kExecutor, __LINE__, req.h.payload_size);
    return false;
}

void no_board_function() {
    __log_print_error("%s(%d): TARN_BOARD_TYPE = 0x%08X, unexpected value", kExecutor, __LINE__, TARN_BOARD_TYPE);
}

bool answers(const resp_t& resp, uint32_t id) {
    if (resp.h.id == resp_id(id)) return true;
    __log_print_error("%s(%d), resp.h.id = 0x%X, unexpected value", kPrinter, __LINE__, resp.h.id);
    return false;
}

bool print_flags(const resp_t& resp, uint32_t id) {
    if (!answers(resp, id)) return false;
    __log_print_info("flags = %d", resp.u.flags);
    return true;
}

bool reach_unexpectedly(const char* where) {
    __log_print_error("%s(%d): reach unexpectedly", where, __LINE__);
    return false;
}

}  // namespace __rigman_detail__
