// The WREN4SDI, WREN1HDMI and WREN4_V11 board lines end to end: the real
// daemon on each simulated board, its start-up state of the register file,
// the format query, every command the board serves with its register effect,
// and every other one answered with its failure values.
#include <functional>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/gpio_backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "led_property_records.h"
#include "register_changes.h"

using namespace __rigman_detail__;

namespace {

using Args = std::vector<std::string>;

const Lines kSuccess = {"INFO[RIGMAN]: flags = 0"};
const Lines kFailure = {"INFO[RIGMAN]: flags = -1"};
// Half of the 16 key bytes as the client prints them when the board has no keys to report; a
// failed query shows it twice.
const std::string kNoKeys = "[ 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF ]";

// Lays the bytes on consecutive registers from offset on: at(42, {1, 2, 3}) is {{42, 1}, {43, 2},
// {44, 3}}.
RegisterChanges at(int offset, const Bytes& bytes) {
    RegisterChanges out;
    for (size_t i = 0; i < bytes.size(); ++i) out[offset + static_cast<int>(i)] = bytes[i];
    return out;
}

// Where two parts name the same register the earlier one wins, as insert leaves an existing key
// alone. The parts joined in this test cover separate registers, so their order does not matter
// here.
RegisterChanges join(std::initializer_list<RegisterChanges> parts) {
    RegisterChanges out;
    for (const RegisterChanges& p : parts) out.insert(p.begin(), p.end());
    return out;
}

// Puts the records end to end. Each is 6 bytes long, so record i of a block at register 0 begins
// at register 6 * i.
Bytes records(std::initializer_list<Bytes> rs) {
    Bytes out;
    for (const Bytes& r : rs) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Height and width go low byte first: 540 is 0x021C and gives 0x1C, 0x02; 1920 is 0x0780 and gives
// 0x80, 0x07. The height is that of a field when the format is interlaced.
Bytes record(uint16_t height, uint16_t width, uint8_t fps, uint8_t flags) {
    return {(uint8_t)height, (uint8_t)(height >> 8), (uint8_t)width, (uint8_t)(width >> 8), fps, flags};
}

// A command line, or a property request of another program (its id and record).
struct Request {
    // Property 0 marks a command line, and args must then hold at least the command, since key()
    // reads its first word.
    Args args;
    uint32_t property = 0;
    Bytes record = {};

    // Names the command without its arguments, so that a served command and its probe match
    // although their arguments differ. A property gives its id in decimal, 0x401 as "1025".
    std::string key() const { return property ? std::to_string(property) : args[0]; }
};

Request property_request(uint32_t id, const Bytes& record) { return Request{{}, id, record}; }
// Copies the object as it lies in memory, padding included, so it suits plain records without
// pointers.
template <typename Record>
Bytes bytes_of(const Record& r) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    return Bytes(p, p + sizeof r);
}

// A command the board serves: what the client prints (a property request:
// "answer <id> flags <flags>"), the register file after, and what else holds.
struct Served {
    // The function also has an empty default, so the test can call it for each entry without a
    // check.
    Request request;
    Lines printed;
    RegisterChanges changes;
    std::function<void()> also = [] {};
};

// Each command that a board of these lines may serve, with its failure values.
struct Probe {
    Request request;
    Lines failure;
};

// A probe is sent only to boards whose served list lacks its key, so its arguments matter just
// where it must fail. A new command needs an entry here, or its refusal goes untested on the
// boards that lack it.
const Probe kProbes[] = {
    {{{"--mcu_led", "5", "1", "2", "3", "4", "5", "6", "7", "8"}}, kFailure},
    {{{"--mcu_key_status"}},
     {"INFO[RIGMAN]: key_status[0..8] = " + kNoKeys, "INFO[RIGMAN]: key_status[8..16] = " + kNoKeys}},
    {{{"--mcu_set_mic_input", "0", "1"}}, kFailure},
    {{{"--mcu_set_volume", "0", "128"}}, kFailure},
    {{{"--mcu_set_audio_mixer_mask", "0x1F"}}, kFailure},
    {{{"--mcu_set_audio_mixer_volume", "0", "1"}}, kFailure},
    {{{"--mcu_update_audio_mixer_volume", "1", "2"}}, kFailure},
    {{{"--mcu_set_fpga_volume", "0", "1"}}, kFailure},
    {{{"--mcu_sdi_vo_fps", "30"}}, kFailure},
    {{{"--mcu_set_video_out_mode", "5", "0", "0", "0"}}, kFailure},
    {{{"--mcu_set_video_proc_amp", "0", "1", "2", "3", "4"}}, kFailure},
    {{{"--mcu_set_video_input", "0", "1"}}, kFailure},
    {property_request(0x400, bytes_of(TARN_PROPERTY_WREN4SDI_LED_IN{})), {"answer 0x8400 flags -1"}},
    {property_request(0x401, bytes_of(backlight(0, 0))), {"answer 0x8401 flags -1"}},
    {property_request(0x402, {0x1F}), {"answer 0x8402 flags -1"}},
    {property_request(0x403, Bytes(25, 1)), {"answer 0x8403 flags -1"}},
};

// The field startup leaves out the seeded block, which the test joins to it before comparing. An
// empty startup means that the daemon's start writes no register.
struct BoardLine {
    const char* board;
    int block_at;  // the resolution block, seeded before the start
    Bytes block;
    Lines formats;  // the query of each input
    RegisterChanges startup;
    std::vector<Served> served;
    std::function<void()> started = [] {};  // what else holds after the start
};

// Ends in the first digit of the channel number; the second is appended, so "0: " gives CH00.
const char* const kCh = "INFO[RIGMAN]: CH0";

// Records 0-3 of the SDI boards, which report input i from record 3 - i.
const Bytes kSdiBlock = records({record(540, 1920, 60, 0x0B), record(480, 1440, 60, 0x02),
                                 record(288, 1440, 30, 0x03), record(0, 0, 0, 0)});
// Input 1 shows the path: it reads record 3 - 1 = 2, whose 288 lines a field make 576 and whose
// width is 1440. With halved set the width is told as 720 and the rate as 29.97 instead of 30.00.
// Input 3 reads record 0 and comes out the same either way, so the 1920 wide format is not halved.
// The empty record 3 makes input 0 report no signal.
Lines sdi_formats(bool halved) {
    return {std::string(kCh) + "0: NO SIGNAL",
            std::string(kCh) + (halved ? "1: 6,0, 720 x 576 x 1 x 29.97, 2 x 16 x 48000"
                                       : "1: 6,0, 1440 x 576 x 1 x 30.00, 2 x 16 x 48000"),
            std::string(kCh) + (halved ? "2: 6,0, 720 x 480 x 0 x 59.94, 2 x 16 x 48000"
                                       : "2: 6,0, 1440 x 480 x 0 x 60.00, 2 x 16 x 48000"),
            std::string(kCh) + "3: 6,0, 1920 x 1080 x 1 x 59.94, 2 x 16 x 48000"};
}

// Start-up of the SDI revisions, step by step.
const RegisterChanges kLeds = at(24, Bytes(104, 0));
// Registers 128 to 132 hold the volumes and 133 the mixer mask. Register 134 is in none of these
// sets, so the start must leave it as filled.
const RegisterChanges kMixerAndVolumes = join({{{133, 0xFF}}, at(128, Bytes(5, 0))});
const RegisterChanges kSourceVolumes = at(135, Bytes(8, 128));
const RegisterChanges kMicInputs = at(143, Bytes(5, 1));

// Each revision's list is built on the one before, so an entry added here is expected of V13, V14
// and V14B too. Volume 0 is stored as 128, not as 0, and of mask 0x1A5 the low byte 0xA5 remains.
std::vector<Served> sdi_v12_served() {
    Bytes led = {1, 2, 3, 4, 5, 6, 7, 8};
    return {
        {property_request(0x401, bytes_of(backlight(0, 0))), {"answer 0x8401 flags 0"}, at(24, backlight_slots(0))},
        {property_request(0x402, {0x1F}), {"answer 0x8402 flags 0"}, {{133, 0x1F}}},
        {{{"--mcu_led", "12", "1", "2", "3", "4", "5", "6", "7", "8"}}, kSuccess, at(120, led)},
        {{{"--mcu_set_volume", "4", "0"}}, kSuccess, {{132, 128}}},
        {{{"--mcu_set_audio_mixer_mask", "0x1A5"}}, kSuccess, {{133, 0xA5}}},
        {{{"--mcu_sdi_vo_fps", "30"}}, kSuccess, {{134, 1}}},
    };
}

std::vector<Served> sdi_v13_served() {
    std::vector<Served> s = sdi_v12_served();
    // Channel 12 lands where channel 4 does, at 135 + 4 = 139, and 300 is stored as 300 - 256 =
    // 44.
    s.push_back({{{"--mcu_set_audio_mixer_volume", "12", "300"}}, kSuccess, {{139, 44}}});
    s.push_back({{{"--mcu_update_audio_mixer_volume", "1", "2", "3", "4", "5", "6", "7", "8"}},
                 kSuccess,
                 at(135, {1, 2, 3, 4, 5, 6, 7, 8})});
    return s;
}

std::vector<Served> sdi_v14_served(bool v14b) {
    std::vector<Served> s = sdi_v13_served();
    // This writes register 134, as --mcu_sdi_vo_fps does. The two do not disturb each other in the
    // test, because the registers are filled anew before each request. Of 0x107 the low byte 7 is
    // kept.
    s.push_back({{{"--mcu_set_video_out_mode", "0x107", "0", "0", "0"}}, kSuccess, {{134, 7}}});
    if (v14b)
        s.push_back({{{"--mcu_set_mic_input", "3", "0"}}, kSuccess, {{146, 0}}, [] {
                         // On V14B the switch of input 3 is a GPIO line of the processor, not a
                         // line read through mcu_line_level, so the register value alone would not
                         // show that it moved.
                         EXPECT_EQ(1, boardsim::gpio_driven_level(12, 2)) << "input 3 off: GPIO12_2 high";
                     }});
    else
        s.push_back({{{"--mcu_set_mic_input", "2", "0"}}, kSuccess, {{145, 0}}, [] {
                         EXPECT_EQ(1, boardsim::mcu_line_level(0x91, 4)) << "input 2 off: pin 4 high";
                     }});
    return s;
}

// The SDI boards differ in how much the start clears: the first two clear 25 registers from 24 on,
// V11 all 104, and later revisions add the mixer, the source volumes and the microphone inputs.
// WREN4_V11 has an input order of its own: inputs 0 to 3 read records 2, 0, 1 and 3. WREN1HDMI
// serves none of the probed commands, so each probe must fail there.
std::vector<BoardLine> board_lines() {
    return {
        {"WREN4SDI", 0, kSdiBlock, sdi_formats(false), at(24, Bytes(25, 0)), {}},
        {"WREN4SDIQL", 0, kSdiBlock, sdi_formats(false), at(24, Bytes(25, 0)), {}},
        {"WREN4SDI_V11",
         0,
         kSdiBlock,
         sdi_formats(false),
         kLeds,
         {{property_request(0x401, bytes_of(backlight(0x10, 0))),
           {"answer 0x8401 flags 0"},
           at(24, backlight_slots(0x10))}}},
        {"WREN4SDI_V12", 0, kSdiBlock, sdi_formats(false), join({kLeds, kMixerAndVolumes}), sdi_v12_served()},
        {"WREN4SDI_V13", 0, kSdiBlock, sdi_formats(false), join({kLeds, kMixerAndVolumes, kSourceVolumes}),
         sdi_v13_served()},
        {"WREN4SDI_V14", 0, kSdiBlock, sdi_formats(false),
         join({kLeds, kMixerAndVolumes, kSourceVolumes, kMicInputs}), sdi_v14_served(false),
         [] { EXPECT_EQ(0, boardsim::mcu_line_level(0x91, 4)); }},
        {"WREN4SDI_V14B", 0, kSdiBlock, sdi_formats(true), join({kLeds, kMixerAndVolumes, kSourceVolumes, kMicInputs}),
         sdi_v14_served(true),
         [] {
             for (unsigned pin : {2u, 3u, 4u}) EXPECT_EQ(0, boardsim::mcu_line_level(0x91, pin)) << pin;
             // The level set for GPIO12_2 reaches the pin only while the pin is switched to its
             // GPIO function, so both are checked.
             EXPECT_EQ(1u, boardsim::phys_peek(0x120F00E4)) << "GPIO12_2 has its GPIO function";
             EXPECT_EQ(0, boardsim::gpio_driven_level(12, 2)) << "an output, input 3 on";
         }},
        {"WREN1HDMI",
         6,
         record(540, 1920, 60, 0x03),
         {std::string(kCh) + "0: 2,0, 1920 x 1080 x 1 x 59.94, 2 x 16 x 48000"},
         {},
         {}},
        {"WREN1HDMI2_V20",
         0,
         record(540, 1920, 60, 0x0B),
         {std::string(kCh) + "0: 2,0, 1920 x 540 x 1 x 59.94, 2 x 16 x 48000"},
         {{56, 0}, {57, 0}},
         {
             {{{"--mcu_led", "5", "1", "2", "3", "4", "5"}}, kSuccess, at(42, {1, 2, 3, 4, 5, 0})},
             {{{"--mcu_led", "0", "1", "2", "3", "4", "5", "6"}}, kFailure, {}},  // five values, no more
             {{{"--mcu_set_volume", "3", "200"}}, kSuccess, {{57, 24}}},
             {{{"--mcu_set_mic_input", "6", "7"}}, kSuccess, {{60, 7}}},
             {{{"--mcu_key_status"}},
              {"INFO[RIGMAN]: key_status[0..8] = [ 0xEE 0xEE 0xEE 0xEE 0xEE 0xEE 0xEE 0xEE ]",
               "INFO[RIGMAN]: key_status[8..16] = " + kNoKeys},
              {}},
         }},
        {"WREN4_V11",
         0,
         records({record(1200, 1920, 30, 0x02), record(0, 0, 0, 0), record(540, 1920, 60, 0x03),
                  record(2160, 3840, 30, 0x02)}),
         {std::string(kCh) + "0: 2,0, 1920 x 1080 x 1 x 59.94, 2 x 16 x 48000",
          std::string(kCh) + "1: 2,0, 1920 x 1200 x 0 x 29.97, 2 x 16 x 48000", std::string(kCh) + "2: NO SIGNAL",
          std::string(kCh) + "3: 2,0, 3840 x 2160 x 0 x 30.00, 2 x 16 x 48000"},
         at(44, Bytes(25, 0)),
         {{property_request(0x403, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
                                    113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124}),
           {"answer 0x8403 flags 0"},
           at(44, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
                   113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124})}},
         [] { EXPECT_EQ(1u, count_prefix(boardsim::trace_lines(), "i2c w 0x66 E1 00")) << "HDCP off"; }},
    };
}

// GoogleTest finds this by the type's namespace and names a failing board instead of dumping the
// bytes of the struct.
void PrintTo(const BoardLine& line, std::ostream* os) { *os << line.board; }

class BoardLines : public DaemonTest, public ::testing::WithParamInterface<BoardLine> {
protected:
    std::string board() const override { return GetParam().board; }

    // The client's lines, or for a property request the answer on a raw connection.
    Lines send(const Request& r) {
        if (!r.property) {
            ProgramRun run = rigman(r.args);
            EXPECT_EQ(0, run.status);
            return without_source_lines(run.lines);
        }
        req_t req{};
        // The payload size is the record's own length, so the daemon sees 1 byte for 0x402 and 25
        // for 0x403.
        req.h = {r.property, static_cast<uint32_t>(r.record.size())};
        std::copy(r.record.begin(), r.record.end(), req.u.raw);
        int fd = connect_raw();
        EXPECT_GE(fd, 0);
        resp_t resp{};
        Lines out;
        // A full answer is 12 bytes, the header of 8 and the flags of 4. If the sending fails or
        // the answer has another length, the result stays empty and cannot equal the expected
        // line.
        if (send_req(fd, req) > 0 && recv_resp(fd, resp) == 12) {
            char line[64];
            snprintf(line, sizeof line, "answer 0x%X flags %d", resp.h.id, resp.u.flags);
            out.push_back(line);
        }
        disconnect_from_daemon(fd);
        return out;
    }
    // The fill comes first, so the changes are those of this one request and nothing of the
    // start-up or of earlier requests is left in them.
    void expect(const Request& r, const Lines& printed, const RegisterChanges& changes) {
        fill_mcu_registers();
        EXPECT_EQ(printed, send(r)) << r.key() << " " << ::testing::PrintToString(r.args);
        EXPECT_EQ(changes, mcu_register_changes()) << r.key() << " " << ::testing::PrintToString(r.args);
    }
};

TEST_P(BoardLines, StartFormatsAndEveryCommand) {
    const BoardLine& line = GetParam();
    fill_mcu_registers();
    // The order matters: the fill would overwrite the block, and the daemon must find the block
    // when it starts.
    boardsim::seed_mcu_registers(static_cast<uint8_t>(line.block_at), line.block);
    start_daemon();

    RegisterChanges startup = join({at(line.block_at, line.block), line.startup});
    EXPECT_EQ(startup, mcu_register_changes()) << "the start-up state";
    // Runs before any request, since a served microphone command moves the same lines that some
    // boards check here.
    line.started();

    // The queries must come before the requests below, whose fill overwrites the resolution block.
    for (size_t i = 0; i < line.formats.size(); ++i)
        EXPECT_EQ(Lines{line.formats[i]}, rigman({"--tarn_input_format", std::to_string(i)}).lines) << i;

    std::vector<std::string> served;
    for (const Served& s : line.served) {
        expect(s.request, s.printed, s.changes);
        // Checked at once, before a later request can move the line again.
        s.also();
        served.push_back(s.request.key());
    }
    // What the board did not serve must give its failure values and leave the registers as filled.
    // The match is by key: --mcu_set_video_out_mode served with 0x107 also drops the probe that
    // has 5.
    for (const Probe& p : kProbes)
        if (std::find(served.begin(), served.end(), p.request.key()) == served.end())
            expect(p.request, p.failure, {});
    EXPECT_EQ(0u, count_prefix(daemon_log(), "ERROR[RIGMAN]: main")) << "the daemon served on";
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardLines, ::testing::ValuesIn(board_lines()),
                         [](const ::testing::TestParamInfo<BoardLine>& info) {
                             // GoogleTest takes only letters, digits and underscores in such a
                             // name, and each must be unique; the board names are both.
                             return std::string(info.param.board);
                         });

}  // namespace
