/*
 * Answers a one-off query for one input's format and watches all inputs for each connection,
 * announcing a format once it has settled. In both commands on_parse fills the client's request,
 * on_req runs in the daemon and on_resp checks the answer's id and prints it. The monitor's work
 * happens outside on_req: client_added stores a baseline, and each client_idle takes a new
 * reading, lets take_reading compare it with the stored one, then sends what was queued. Both
 * kinds of answer are built by fill_format, so one printer serves them.
 */
#include "input_format.h"

#include "ZzUtils.h"
#include "board_table.h"
#include "daemon.h"
#include "daemon_hooks.h"
#include "framing.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

namespace {

const uint32_t kQuery = 0x102;
const uint32_t kMonitor = 0x10D;
const uint32_t kFormatPayload = 64;  // channel, alignment, TARNInputFormat

void fill_format(resp_t& resp, uint32_t id, uint32_t channel, const TARNInputFormat& format) {
    resp.h.id = id;
    resp.h.payload_size = kFormatPayload;
    resp.u.input_format.channel = channel;
    resp.u.input_format.format = format;
}

// The record is zeroed before Reset, so any field Reset leaves alone goes out as 0 and not as
// stray bytes.
TARNInputFormat reset_format() {
    TARNInputFormat f = {};
    f.Reset();
    return f;
}

// The client's line for one input's format.
void print_format(const resp_t& resp) {
    int channel = (int)resp.u.input_format.channel;
    const TARNInputFormat& f = resp.u.input_format.format;
    if (!f.HasVideoInput()) {
        __log_print_info("CH%02d: NO SIGNAL", channel);
        return;
    }
    __log_print_info("CH%02d: %d,%d, %d x %d x %d x %.2f, %d x %d x %d", channel, f.nVideoInput, f.nAudioInput,
                     (int)f.nWidth, (int)f.nHeight, (int)f.bInterlaced, f.dFrameRate, (int)f.nChannels,
                     (int)f.nBitsPerSample, (int)f.nSampleRate);
}

// The caller passes its own name because __FUNCTION__ in here would name this helper in the log
// line.
bool expect_response(const resp_t& resp, uint32_t request, const char* caller) {
    if (resp.h.id == resp_id(request)) return true;
    __log_print_error("%s(%d), resp.h.id = 0x%X, unexpected value", caller, __LINE__, resp.h.id);
    return false;
}

// A reading of all inputs; a failed one is logged and left as it came.
bool read_formats(std::vector<TARNInputFormat>& formats, const char* caller) {
    if (daemon_get_formats(formats)) return true;
    __log_print_error("%s(%d): daemon_get_formats failed", caller, __LINE__);
    return false;
}

}  // namespace

namespace on_tarn_input_format {

bool on_parse(req_t& req, resp_t&) {
    req.h.id = kQuery;
    req.h.payload_size = 4;
    if (!ZzUtils::StrToNumber(g_argv[2], &req.u.tarn_input_format.channel)) {
        __log_print_error("%s(%d): failed to parse '%s' to number", __FUNCTION__, __LINE__, g_argv[2]);
        return false;
    }
    return true;
}

// A reading without inputs answers the requested channel with a reset format.
bool on_req(req_t& req, resp_t& resp) {
    std::vector<TARNInputFormat> formats;
    // The result is not checked on purpose: a failed reading that left the vector empty takes the
    // same path below as a device without inputs, and the client still gets an answer.
    read_formats(formats, __FUNCTION__);
    uint32_t channel = req.u.tarn_input_format.channel;
    if (formats.empty()) {
        fill_format(resp, resp_id(kQuery), channel, reset_format());
        return true;
    }
    // The channel wraps round the inputs: with 4 inputs, a request for 5 is answered with channel
    // 1, and the answer carries the 1. The empty case has to return first, as a remainder by 0 is
    // undefined.
    channel %= (uint32_t)formats.size();
    fill_format(resp, resp_id(kQuery), channel, formats[channel]);
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!expect_response(resp, kQuery, __FUNCTION__)) return false;
    print_format(resp);
    return true;
}

}  // namespace on_tarn_input_format

namespace on_monitor_tarn_input_format {

namespace {

void log_change(int i, const TARNInputFormat& a, const TARNInputFormat& b) {
    __log_print_debug("New Changing V.FMT[%d]: (%d/%d %d x %d x %.2f, %d) ==> (%d/%d  %d x %d x %.2f, %d)", i,
                      a.nVideoInput, a.nAudioInput, (int)a.nWidth, (int)a.nHeight, a.dFrameRate, (int)a.bInterlaced,
                      b.nVideoInput, b.nAudioInput, (int)b.nWidth, (int)b.nHeight, b.dFrameRate, (int)b.bInterlaced);
}

void log_stable(int i, const TARNInputFormat& f) {
    __log_print_debug("Stable V.FMT[%d]: %d/%d %d x %d x %.2f, %d", i, f.nVideoInput, f.nAudioInput, (int)f.nWidth,
                      (int)f.nHeight, f.dFrameRate, (int)f.bInterlaced);
}

}  // namespace

bool on_parse(req_t& req, resp_t&) {
    req.h.id = kMonitor;
    req.h.payload_size = 4;
    // A filler: on_req does not look at the channel, and take_reading goes over every input.
    req.u.tarn_input_format.channel = 0;
    return true;
}

// No answer now: the announcements come with the ticks.
bool on_req(req_t&, resp_t& resp) {
    resp.h.id = 0;
    resp.h.payload_size = kFormatPayload;
    return true;
}

// Asks for further announcements until the connection ends.
bool on_resp(req_t& req, resp_t& resp) {
    if (!expect_response(resp, kMonitor, __FUNCTION__)) return false;
    print_format(resp);
    req.h.id = 0;
    return true;
}

// The caller owns the state and gives it back to client_remove. With every count at 0, the first
// tick that agrees with the baseline announces the input, so a new connection soon learns the
// current formats. If the reading leaves the baseline empty, the inputs join later in
// take_reading.
daemon_client_t* client_added(int fd) {
    daemon_client_t* client = new daemon_client_t();
    client->fd = fd;
    std::vector<TARNInputFormat> baseline;
    read_formats(baseline, __FUNCTION__);
    client->last = baseline;
    client->reported = baseline;
    client->stable_count.assign(baseline.size(), 0);
    return client;
}

// With readings A, A, B, B, B, where the first A is the baseline, the second A is announced, the
// first B only marks a change, the second B is announced and the third does nothing. An input that
// alternates A, B, A, B is not announced. The three vectors must stay equally long, since only the
// length of last is checked before all are indexed. Inputs missing from a shorter reading keep
// their old state.
void take_reading(daemon_client_t& client, const std::vector<TARNInputFormat>& cur, std::vector<resp_t>& queue) {
    for (size_t n = 0; n < cur.size(); ++n) {
        int i = (int)n;
        if (n >= client.last.size()) {
            // An input the baseline did not have: this is its first reading.
            client.last.push_back(cur[n]);
            // Not yet confirmed by a second reading, so nothing counts as reported. All three
            // vectors grow together, which puts the new entry at index n.
            client.reported.push_back(reset_format());
            client.stable_count.push_back(0);
            continue;
        }
        if (!cur[n].CompareVideoFormat(client.last[n])) {
            if (TARN_RIGMAN_SHOW_MORE_FORMAT_INFO) log_change(i, client.last[n], cur[n]);
            // The hook and the log need the old format, so they come before last is overwritten.
            // Each connection has its own state and calls the hook for itself.
            daemon_format_changing(i, client.last[n], cur[n]);
            client.reported[n].Reset();
            client.last[n] = cur[n];
            client.stable_count[n] = 0;
        } else if (client.stable_count[n] == 0) {
            if (TARN_RIGMAN_SHOW_MORE_FORMAT_INFO) log_stable(i, cur[n]);
            client.reported[n] = cur[n];
            daemon_format_detected(i, client.reported[n]);
            resp_t announcement = {};
            fill_format(announcement, resp_id(kMonitor), (uint32_t)n, client.reported[n]);
            queue.push_back(announcement);
            // Further equal readings now match neither branch, until a change sets the count back
            // to 0.
            client.stable_count[n] = 1;
        }
    }
}

bool client_idle(daemon_client_t* client, outbox& answers) {
    std::vector<TARNInputFormat> cur;
    if (!read_formats(cur, __FUNCTION__)) return false;
    std::vector<resp_t> queue;
    // The state already counts these formats as announced before any is sent. One lost in a failed
    // send would not be repeated, which is why a failure gives up the whole connection.
    take_reading(*client, cur, queue);
    for (const resp_t& announcement : queue) {
        int sent = send_resp(client->fd, announcement, answers);
        if (sent < 0) {
            __log_print_error("%s(%d): send_resp = %d, unexpected value", __FUNCTION__, __LINE__, sent);
            return false;
        }
    }
    return true;
}

// Only the state is freed; the descriptor in fd is not closed here.
void client_remove(daemon_client_t* client) { delete client; }

}  // namespace on_monitor_tarn_input_format
}  // namespace __rigman_detail__
