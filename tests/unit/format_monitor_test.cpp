// The format monitor's state per connection: which readings announce which
// inputs, and what the query and the client print.
#include <cstring>

#include "daemon.h"
#include "input_format.h"
#include "log_lines.h"
#include "sim_test.h"

using namespace __rigman_detail__;
using namespace __rigman_detail__::on_monitor_tarn_input_format;

namespace {

using Lines = std::vector<std::string>;
using Reading = std::vector<TARNInputFormat>;

// Fields not set here keep what Reset gives them. The tests compare whole records with memcmp, so
// those fields count there as well.
TARNInputFormat Signal(uint32_t width, uint32_t height, uint32_t interlaced, double rate) {
    TARNInputFormat f = {};
    f.Reset();
    f.nVideoInput = 2;
    f.nAudioInput = 0;
    f.nWidth = width;
    f.nHeight = height;
    f.bInterlaced = interlaced;
    f.dFrameRate = rate;
    f.nChannels = 2;
    f.nBitsPerSample = 16;
    f.nSampleRate = 48000;
    return f;
}

// No signal is told by the size: the input kind and the audio fields are the same as in the
// formats with video.
const TARNInputFormat kNone = Signal(0, 0, 0, 0);
const TARNInputFormat k1080i = Signal(1920, 1080, 1, 60 * 1000.0 / 1001.0);
const TARNInputFormat k720p = Signal(1280, 720, 0, 50);

// A monitoring state with the given baseline, as client_added leaves it.
daemon_client_t Baseline(const Reading& baseline) {
    // The zero counts mean that the baseline has not been announced yet, although reported already
    // holds it: the first reading that agrees with it is announced. No socket is needed, as
    // take_reading puts its answers in the queue.
    daemon_client_t c = {};
    c.fd = -1;
    c.last = baseline;
    c.reported = baseline;
    c.stable_count.assign(baseline.size(), 0);
    return c;
}

// The channels announced by one reading.
std::vector<uint32_t> Tick(daemon_client_t& c, const Reading& cur) {
    // The queue is new for each reading while the state in c carries over, so a result shows what
    // this one reading announced, in queue order.
    std::vector<resp_t> queue;
    take_reading(c, cur, queue);
    std::vector<uint32_t> channels;
    for (const resp_t& r : queue) channels.push_back(r.u.input_format.channel);
    return channels;
}

class FormatMonitor : public SimTest {
protected:
    // The flag is global. Clearing it here, which happens after a failed assertion too, keeps the
    // transition log out of the tests that follow.
    void TearDown() override {
        TARN_RIGMAN_SHOW_MORE_FORMAT_INFO = false;
        SimTest::TearDown();
    }
};

TEST_F(FormatMonitor, AnInputIsAnnouncedOnceTwoReadingsAgree) {
    TARNInputFormat audio_only = k720p;  // audio fields and the input kind do not count
    audio_only.nVideoInput = 6;
    audio_only.nSampleRate = 44100;
    audio_only.nChannels = 8;
    TARNInputFormat ntsc_rate = k1080i;
    // 60000/1001 is 59.94006, so the two rates differ by about 0.00006 and print alike with two
    // decimals. They still count as a change, which delays the announcement to the second reading.
    ntsc_rate.dFrameRate = 59.94;  // not exactly 60000/1001
    const struct {
        const char* name;
        TARNInputFormat baseline;
        std::vector<TARNInputFormat> readings;
        std::vector<int> announced;  // ticks (from 1) that announce the input
    } cases[] = {
        {"unmoved since the baseline", k720p, {k720p, k720p, k720p}, {1}},
        {"no signal is a format like any other", kNone, {kNone}, {1}},
        {"moved after the baseline", k720p, {k1080i, k1080i, k1080i}, {2}},
        {"alternating every tick", k720p, {k1080i, k720p, k1080i, k720p, k1080i}, {}},
        {"changed and back again", k720p, {k720p, k1080i, k720p, k720p}, {1, 4}},
        {"audio and input kind only", k720p, {audio_only, audio_only}, {1}},
        {"59.94 against 60000/1001", ntsc_rate, {k1080i, k1080i}, {2}},
    };
    // In the case that changes and comes back, reading 1 agrees with the baseline and is
    // announced, 2 and 3 each differ from the one before, and 4 agrees with 3. It is announced
    // again although the format equals the last one announced.
    for (const auto& c : cases) {
        daemon_client_t state = Baseline({c.baseline});
        std::vector<int> announced;
        for (size_t t = 0; t < c.readings.size(); ++t) {
            std::vector<resp_t> queue;
            take_reading(state, {c.readings[t]}, queue);
            if (queue.empty()) continue;
            announced.push_back((int)t + 1);
            ASSERT_EQ(1u, queue.size());
            // The audio case depends on this: audio changes do not delay the announcement, yet the
            // record must hold the new audio fields and not those of the baseline.
            EXPECT_EQ(0, memcmp(&c.readings[t], &queue[0].u.input_format.format, sizeof(TARNInputFormat)))
                << c.name << ": the announcement carries the reading";
        }
        EXPECT_EQ(c.announced, announced) << c.name;
    }
}

TEST_F(FormatMonitor, AnnouncementRecordAndOrder) {
    daemon_client_t state = Baseline({k720p, kNone, k1080i, kNone});
    std::vector<resp_t> queue;
    take_reading(state, {k720p, kNone, k1080i, kNone}, queue);
    ASSERT_EQ(4u, queue.size());
    for (uint32_t i = 0; i < 4; ++i) {
        // The test reads raw bytes to pin the layout of the record: id and payload size in the
        // first eight bytes, then the channel. Moving a field would break a client built with the
        // old layout.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&queue[i]);
        uint32_t head[3];
        memcpy(head, bytes, sizeof head);
        EXPECT_EQ(0x810Du, head[0]);
        EXPECT_EQ(64u, head[1]);
        EXPECT_EQ(i, head[2]) << "channel at byte 8";
        // The state has already taken over the reading, so last is the format that was just
        // announced.
        EXPECT_EQ(0, memcmp(&state.last[i], bytes + 16, sizeof(TARNInputFormat))) << "format at byte 16";
    }
    // Only the input that moves is announced again, once it has settled.
    EXPECT_TRUE(Tick(state, {k720p, k1080i, k1080i, kNone}).empty());
    EXPECT_EQ(std::vector<uint32_t>{1}, Tick(state, {k720p, k1080i, k1080i, kNone}));
    EXPECT_TRUE(Tick(state, {k720p, k1080i, k1080i, kNone}).empty());
}

TEST_F(FormatMonitor, ReadingsLongerOrShorterThanTheBaseline) {
    // A failed baseline leaves nothing to compare: inputs seen later start as newly read.
    daemon_client_t state = Baseline({});
    // With no earlier reading to agree with, the first one announces nothing, unlike a reading
    // that matches a baseline. It grows the three vectors together, one entry for each input, and
    // the second reading announces all four.
    EXPECT_TRUE(Tick(state, {k720p, kNone, k1080i, kNone}).empty());
    EXPECT_EQ(4u, state.last.size());
    EXPECT_EQ(4u, state.reported.size());
    EXPECT_EQ(4u, state.stable_count.size());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3}), Tick(state, {k720p, kNone, k1080i, kNone}));

    // A shorter reading compares what it has and leaves the rest as it was.
    EXPECT_TRUE(Tick(state, {k1080i}).empty());
    EXPECT_EQ(std::vector<uint32_t>{0}, Tick(state, {k1080i}));
    // Inputs 1 to 3 kept their state through the two short readings. They come back unchanged and
    // already announced, so the full reading is silent.
    EXPECT_TRUE(Tick(state, {k1080i, kNone, k1080i, kNone}).empty());

    daemon_client_t one = Baseline({k720p});
    // Input 0 agrees with its baseline and is announced at once. Input 1 has no baseline and needs
    // one reading more, so the inputs settle independently of each other.
    EXPECT_EQ(std::vector<uint32_t>{0}, Tick(one, {k720p, k1080i}));
    EXPECT_EQ(std::vector<uint32_t>{1}, Tick(one, {k720p, k1080i}));
}

TEST_F(FormatMonitor, TransitionLogOnlyWhenAskedFor) {
    daemon_client_t state = Baseline({k720p, kNone});
    // The lambda holds state by reference, so its second run works on the baseline assigned below.
    // Without that new baseline both inputs would be settled already and there would be no
    // transition to log.
    auto ticks = [&] {
        Tick(state, {k720p, k1080i});
        Tick(state, {k720p, k1080i});
    };
    EXPECT_TRUE(logged(ticks).empty());

    state = Baseline({k720p, kNone});
    TARN_RIGMAN_SHOW_MORE_FORMAT_INFO = true;
    // Input 0 logs once, at its first reading, and stays silent at the second. Input 1 logs its
    // change at the first reading and its stable format at the second.
    const Lines expected = {
        "DEBUG[RIGMAN]: Stable V.FMT[0]: 2/0 1280 x 720 x 50.00, 0",
        "DEBUG[RIGMAN]: New Changing V.FMT[1]: (2/0 0 x 0 x 0.00, 0) ==> (2/0  1920 x 1080 x 59.94, 1)",
        "DEBUG[RIGMAN]: Stable V.FMT[1]: 2/0 1920 x 1080 x 59.94, 1",
    };
    EXPECT_EQ(expected, logged(ticks));
}

// What the client prints for an answer, and whether it asks for more.
struct Printed {
    bool ok;
    uint32_t req_id;
    Lines lines;
};
Printed Print(bool (*on_resp)(req_t&, resp_t&), uint32_t id, uint32_t channel, const TARNInputFormat& f) {
    req_t req = {};
    // A non-zero id shows what the handler does with it: the query leaves 0x55 in place, while the
    // monitor sets it to 0.
    req.h.id = 0x55;
    resp_t resp = {};
    resp.h = {id, 64};
    resp.u.input_format.channel = channel;
    resp.u.input_format.format = f;
    Printed p;
    p.lines = without_source_lines(logged([&] { p.ok = on_resp(req, resp); }));
    p.req_id = req.h.id;
    return p;
}

TEST_F(FormatMonitor, ClientLines) {
    // The odd values also pin the formatting: 23.976 is rounded to 23.98, an audio input of -1
    // keeps its sign, and the channel is padded to two digits, so 1 prints as CH01 and 12 as CH12.
    TARNInputFormat odd = Signal(720, 1, 0, 23.976);  // any non-zero size has video
    odd.nAudioInput = -1;
    const struct {
        uint32_t channel;
        TARNInputFormat format;
        const char* line;
    } cases[] = {
        {1, k1080i, "INFO[RIGMAN]: CH01: 2,0, 1920 x 1080 x 1 x 59.94, 2 x 16 x 48000"},
        {12, odd, "INFO[RIGMAN]: CH12: 2,-1, 720 x 1 x 0 x 23.98, 2 x 16 x 48000"},
        {3, kNone, "INFO[RIGMAN]: CH03: NO SIGNAL"},
        {0, Signal(1920, 0, 0, 60), "INFO[RIGMAN]: CH00: NO SIGNAL"},
    };
    // Both handlers must print the same line for the same record. A height of 0 is enough for NO
    // SIGNAL, even with a width of 1920.
    for (const auto& c : cases) {
        Printed query = Print(on_tarn_input_format::on_resp, 0x8102, c.channel, c.format);
        EXPECT_TRUE(query.ok);
        EXPECT_EQ(Lines{c.line}, query.lines);
        EXPECT_EQ(0x55u, query.req_id) << "one answer ends the query";
        Printed monitor = Print(on_monitor_tarn_input_format::on_resp, 0x810D, c.channel, c.format);
        EXPECT_TRUE(monitor.ok);
        EXPECT_EQ(Lines{c.line}, monitor.lines);
        EXPECT_EQ(0u, monitor.req_id) << "the monitor keeps reading";
    }
    // Each handler gets the other's answer id. It must return false and print the error alone,
    // without the format line, although the record itself is valid.
    Printed wrong = Print(on_tarn_input_format::on_resp, 0x810D, 0, k720p);
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_resp(N), resp.h.id = 0x810D, unexpected value"}, wrong.lines);
    wrong = Print(on_monitor_tarn_input_format::on_resp, 0x8102, 0, k720p);
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_resp(N), resp.h.id = 0x8102, unexpected value"}, wrong.lines);
}

}  // namespace
