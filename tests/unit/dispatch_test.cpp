/*
 * Holds the request dispatch to a hand-written copy of the client's options: command_table() must
 * list the same options, ids and argument counts in the same order. argc_set, which states the
 * accepted counts in those rows, is tested on its own. The Dispatch cases then follow a request
 * the way it travels, from a command line to a request id, through on_req_impl to the reply, and
 * through on_resp_impl back at the client. A new option in the table therefore needs its row in
 * chain() at the same place. One case sets the global g_argc and g_argv by hand.
 */
#include <set>

#include "command_line.h"
#include "command_table.h"
#include "dispatch.h"
#include "log_lines.h"
#include "shutdown.h"
#include "sim_test.h"

using namespace __rigman_detail__;

namespace {

// Both ends are included, so counts(4, 11) holds eight numbers; a lo above hi gives the empty set.
std::set<int> counts(int lo, int hi) {
    std::set<int> s;
    for (int n = lo; n <= hi; ++n) s.insert(n);
    return s;
}

// The open-ended set of --mcu_set_video_out_mode cannot be listed, so both sides are cut off here.
// The number must stay above the largest bounded count, 35, or a row that accepts too much would
// go unseen.
const int kMostArgs = 40;  // argument counts are compared up to here

// The client's option chain in its order: option, request id, accepted argc.
struct ChainRow {
    const char* option;
    uint32_t id;
    // Counts the whole of argv, program name and option included: {2} is an option with nothing
    // after it, and {5} for --reg_read leaves three arguments.
    std::set<int> argc;
};
const std::vector<ChainRow>& chain() {
    static const std::vector<ChainRow> rows = {
        {"--tarn_input_format", 0x102, {3}},
        {"--monitor_tarn_input_format", 0x10D, {2}},
        {"--tarn_tsensor_detect", 0x123, {2}},
        {"--board_type", 0x100, {2}},
        {"--mcu_version", 0x101, {2}},
        {"--mcu_set_hwver", 0x106, {4}},
        {"--mcu_hwver", 0x107, {2}},
        {"--mcu_led", 0x108, counts(4, 11)},
        {"--mcu_key_status", 0x109, {2}},
        {"--mcu_update_edid", 0x10A, {2}},
        {"--mcu_gpio_out", 0x10B, {5}},
        {"--mcu_burn_image", 0x10C, {3, 4}},
        {"--mcu_sdi_vo_fps", 0x10E, {3}},
        {"--mcu_set_analog_video_shift", 0x10F, {5}},
        {"--mcu_set_video_input", 0x110, {4}},
        {"--mcu_set_mic_input", 0x111, {4}},
        {"--mcu_set_volume", 0x112, {4}},
        {"--mcu_set_audio_mixer_mask", 0x113, {3}},
        {"--mcu_set_audio_mixer_volume", 0x114, {4}},
        {"--mcu_update_audio_mixer_volume", 0x115, counts(3, 17)},
        {"--mcu_set_video_proc_amp", 0x116, {7}},
        {"--mcu_get_xo3_device_id", 0x117, {2}},
        {"--mcu_burn_fpga_image", 0x118, {3, 5}},
        {"--mcu_set_fpga_volume", 0x119, {4}},
        {"--mcu_get_fpga_volume_detect", 0x11A, {3}},
        {"--xxx_mcu_read", 0x502, {4}},
        {"--xxx_mcu_write", 0x503, counts(4, 34)},
        {"--mcu_i2c_access", 0x11B, counts(4, 12)},
        {"--reg_read", 0x11C, {5}},
        {"--reg_write", 0x11D, {6}},
        {"--mcu_check_edid", 0x11E, {3}},
        {"--mcu_burn_edid", 0x11F, {4}},
        {"--mcu_set_fan_speed", 0x120, {3}},
        {"--mcu_set_video_out_mode", 0x121, counts(3, kMostArgs)},
        {"--xxx_mcu_set_storage", 0x506, {14}},
        {"--xxx_mcu_get_storage", 0x507, {2}},
        {"--mcu_set_noise_gate", 0x122, {5}},
        {"--xxx_read", 0x508, {5}},
        {"--xxx_write", 0x509, counts(5, 35)},
        {"--xxx_oled_get_property", 0x50B, {5}},
        {"--xxx_oled_set_property", 0x50A, counts(5, 35)},
    };
    return rows;
}
const size_t kFirstRows = 3;  // tested by on_parse_impl before the main chain

TEST(ArgcSet, AcceptsItsCountsOnly) {
    const struct {
        argc_set set;
        std::set<int> accepted;
    } cases[] = {
        {only(2), {2}},
        {either(3, 5), {3, 5}},
        {span(4, 11), counts(4, 11)},
        {at_least(3), counts(3, kMostArgs)},
        {none(), {}},
    };
    for (const auto& c : cases) {
        std::set<int> accepted;
        // Trying each count and comparing whole sets shows a wrongly accepted count as well as a
        // missing one. Starting at -1 checks a number below zero too.
        for (int n = -1; n <= kMostArgs; ++n)
            if (c.set.accepts(n)) accepted.insert(n);
        EXPECT_EQ(c.accepted, accepted);
    }
    EXPECT_TRUE(at_least(3).accepts(100000));
}

TEST(CommandTable, OptionRowsAreTheChainInOrder) {
    std::vector<const command_row*> options;
    // Rows with a null option cannot be chosen on a command line and are left out here, while the
    // uniqueness test below includes them.
    for (const command_row& row : command_table())
        if (row.option) options.push_back(&row);
    // Has to stop the test on a mismatch, since the loop indexes options by the length of chain().
    ASSERT_EQ(chain().size(), options.size()) << "a row of the chain is missing or one is added";
    for (size_t at = 0; at < chain().size(); ++at) {
        const ChainRow& want = chain()[at];
        const command_row& row = *options[at];
        // One inserted or swapped row shifts those after it, so the test ends at the first wrong
        // name instead of reporting each later row.
        ASSERT_STREQ(want.option, row.option) << "row " << at;
        EXPECT_EQ(want.id, row.id) << row.option;
        EXPECT_EQ(at < kFirstRows, row.impl) << row.option;
        std::set<int> accepted;
        for (int n = 0; n <= kMostArgs; ++n)
            if (row.argc.accepts(n)) accepted.insert(n);
        EXPECT_EQ(want.argc, accepted) << row.option;
    }
}

TEST(CommandTable, IdsAndResponseIdsAreUnique) {
    std::set<uint32_t> ids, resp_ids;
    for (const command_row& row : command_table()) {
        EXPECT_TRUE(ids.insert(row.id).second) << std::hex << row.id;
        // Distinct request ids could still map to one response id, so the result of resp_id() is
        // checked in a set of its own.
        EXPECT_TRUE(resp_ids.insert(resp_id(row.id)).second) << std::hex << row.id;
    }
}

class Dispatch : public SimTest {
protected:
    // Parses argv as the client's command line (program name added).
    bool parse(const std::vector<std::string>& args, req_t& req) { return parse_command_line(args, req); }
};

TEST_F(Dispatch, OptionMatchesOnlyWithItsArgumentCount) {
    const struct {
        std::vector<std::string> args;
        bool ok;
        uint32_t id;
    } cases[] = {
        {{"--tarn_tsensor_detect"}, true, 0x123},
        {{"--tarn_tsensor_detect", "1"}, false, 0},
        {{"--TARN_TSENSOR_DETECT"}, false, 0},
        {{}, false, 0},
        {{"--daemon", "x"}, false, 0},
        {{"--no_such_option"}, false, 0},
        {{"--board_type", "1"}, false, 0},
    };
    for (const auto& c : cases) {
        // Starts at zero, so an id of 0 after a refusal means that no half-chosen command was left
        // behind.
        req_t req{};
        EXPECT_EQ(c.ok, parse(c.args, req)) << ::testing::PrintToString(c.args);
        EXPECT_EQ(c.id, req.h.id);
    }

    char* none[] = {nullptr};  // a program started without even its name
    g_argc = 0;
    g_argv = none;
    req_t req{};
    resp_t resp{};
    EXPECT_FALSE(on_parse_impl(req, resp));
    // The array is local to this test, so the global must not keep pointing at it after the
    // return.
    g_argv = nullptr;
}

TEST_F(Dispatch, UnknownIdsAreRefusedOnBothSides) {
    for (uint32_t id : {0u, 0x777u, 0x8123u}) {
        req_t req{};
        req.h.id = id;
        resp_t resp{};
        auto lines = without_source_lines(logged([&] { EXPECT_FALSE(on_req_impl(req, resp)); }));
        char line[80];
        snprintf(line, sizeof line, "ERROR[RIGMAN]: on_req(N): req.h.id = 0x%X, unexpected value", id);
        EXPECT_EQ(std::vector<std::string>{line}, lines);
        EXPECT_EQ(0u, resp.h.id) << "nothing is answered";
    }
    // 0x123 is a known request id, yet it is refused here: a request id does not pass as its own
    // reply.
    for (uint32_t id : {0u, 0x8777u, 0x123u, 0x8001u}) {
        req_t req{};
        resp_t resp{};
        resp.h.id = id;
        auto lines = without_source_lines(logged([&] { EXPECT_FALSE(on_resp_impl(req, resp)); }));
        char line[80];
        snprintf(line, sizeof line, "ERROR[RIGMAN]: on_resp(N): resp.h.id = 0x%X, unexpected value", id);
        EXPECT_EQ(std::vector<std::string>{line}, lines);
    }
}

TEST_F(Dispatch, GoodbyeIsAnsweredWithIdOneThenClosed) {
    req_t req{};
    req.h = {REQ_ID_SHUTDOWN, 4};
    resp_t resp{};
    // A nonzero start value makes the zero checked below proof that the handler wrote the field.
    resp.u.shutdown.flags = 9;
    // False does not mean unanswered here: unlike an unknown id, this one gets a filled-in reply,
    // so the return value alone does not tell the two apart.
    EXPECT_FALSE(on_req_impl(req, resp));
    EXPECT_EQ(1u, resp.h.id);
    EXPECT_EQ(4u, resp.h.payload_size);
    EXPECT_EQ(0u, resp.u.shutdown.flags);

    // Its client side belongs to the framing: the printer and parser are never reached.
    auto lines = without_source_lines(logged([&] {
        // The response side does know id 1, so the line says "reach unexpectedly" and not
        // "unexpected value" as for an unknown id.
        EXPECT_FALSE(on_resp_impl(req, resp));
        EXPECT_FALSE(on_shutdown::on_parse(req, resp));
    }));
    EXPECT_EQ((std::vector<std::string>{"ERROR[RIGMAN]: on_resp(N): reach unexpectedly",
                                        "ERROR[RIGMAN]: on_parse(N): reach unexpectedly"}),
              lines);
}

}  // namespace
