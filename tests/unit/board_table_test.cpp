// The daemon's board dispatch and the MCU routines it uses, against the
// simulated board.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "TARNBoardInfo.h"
#include "WREN4AIO_V10.h"
#include "WREN4HDMI.h"
#include "board_table.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/tp2823_backdoor.h"
#include "log_lines.h"
#include "mcu_access.h"
#include "memmap.h"
#include "s_mcu.h"
#include "sim_test.h"

using namespace __rigman_detail__;

namespace {

using Lines = std::vector<std::string>;

// The bus traffic of the trace, without sleeps and register accesses.
Lines bus() {
    Lines out;
    // rfind with position 0 can only match at the start of the line, so a line that has "i2c "
    // further on is left out.
    for (const std::string& l : boardsim::trace_lines())
        if (l.rfind("i2c ", 0) == 0) out.push_back(l);
    return out;
}

// What "date" prints now, in the C locale; its line without the newline.
std::string date_now() {
    // The child process inherits TZ, so inside a ZoneForTheTest scope it prints the time of that
    // zone. If it cannot be started, the result is an empty string, which the caller takes as no
    // reading.
    FILE* date = popen("LC_ALL=C date", "r");
    std::string line;
    if (date) {
        // The character is kept in an int so that EOF stays distinct from each byte value.
        for (int c; (c = fgetc(date)) != EOF && c != '\n';) line += (char)c;
        pclose(date);
    }
    return line;
}

// TZ set for the scope, the process's own given back at its end.
class ZoneForTheTest {
public:
    explicit ZoneForTheTest(const char* zone) {
        const char* now = getenv("TZ");
        // Remembered apart from the text, because an unset TZ and an empty one are different
        // states to give back.
        had_ = now != nullptr;
        // Copied before setenv below, which may invalidate the pointer that getenv returned.
        if (had_) before_ = now;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForTheTest() {
        if (had_)
            setenv("TZ", before_.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps its own zone data, so changing the variable back is not enough
        // without this call.
        tzset();
    }

private:
    bool had_;
    std::string before_;
};

// Starts from the code of WREN4HDMI_V14; a test for another board overwrites it before
// daemon_start. A test that starts a different package has to stop it itself, because TearDown
// releases only the MCU and the V14 package.
class BoardTable : public SimTest {
protected:
    void SetUp() override {
        setenv("RIGMAN_SIM_TIME_SCALE", "0", 1);
        SimTest::SetUp();
        TARN_BOARD_TYPE = 0x0004E138;  // WREN4HDMI_V14
    }
    void TearDown() override {
        // Runs whether or not the test has already called daemon_stop, so both calls must accept
        // that there is nothing left to release.
        logged([] {
            s_mcu.Destroy();
            _wren4hdmi_v14_detail_::Stop();
        });
        TARN_BOARD_TYPE = 0;
        // Checked only after both releases, since until then a mapping may still be in use.
        EXPECT_EQ(nullptr, pTMMAPNode) << "a mapping left behind";
        SimTest::TearDown();
    }
    // daemon_start with its log and traffic put aside.
    void started() {
        // ASSERT_TRUE leaves only the lambda: if the start fails, the test is marked as failed but
        // runs on.
        logged([] { ASSERT_TRUE(daemon_start()); });
        boardsim::clear_trace();
    }
};

TEST_F(BoardTable, StartBringsTheBoardUpAndStopReleasesIt) {
    Lines log = logged([] { EXPECT_TRUE(daemon_start()); });
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "DEBUG[RIGMAN]: SetHDCPSwitch: 0")) << "Run ran";
    EXPECT_EQ(24, s_mcu.mAPROMVersion[0]) << "the MCU was created before";
    EXPECT_NE(nullptr, _wren4hdmi_v14_detail_::g_button0);

    log = logged([] { daemon_stop(); });
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "DEBUG[HI3531ASOC_MCU]: HI3531ASOC_MCU destroy."));
    EXPECT_EQ(nullptr, _wren4hdmi_v14_detail_::g_button0) << "Stop ran";
    EXPECT_EQ(nullptr, pTMMAPNode) << "every mapping given back";
}

TEST_F(BoardTable, EveryWren4HdmiCodeHasItsPackage) {
    // The five codes run through start, formats and stop in one process, so anything that one of
    // them leaves behind meets the next.
    for (uint32_t code : {0x0004E134u, 0x0004E144u, 0x0004E136u, 0x0004E137u, 0x0004E138u}) {
        TARN_BOARD_TYPE = code;
        Lines log = without_source_lines(logged([] {
            EXPECT_TRUE(daemon_start());
            std::vector<TARNInputFormat> formats;
            EXPECT_TRUE(daemon_get_formats(formats));
            EXPECT_EQ(4u, formats.size());
            daemon_stop();
        }));
        for (const std::string& l : log) EXPECT_EQ(std::string::npos, l.find("ERROR")) << std::hex << code << l;
    }
    EXPECT_EQ(nullptr, pTMMAPNode);
}

TEST_F(BoardTable, BoardWithoutPackageEndsTheStart) {
    // The first code is that of the plain WREN4, a known board without a package here; 0 is what
    // loading an unknown board gives.
    for (uint32_t code : {0x0004E104u, 0u}) {
        TARN_BOARD_TYPE = code;
        boardsim::clear_trace();
        Lines log;
        for (const std::string& l : without_source_lines(logged([] { EXPECT_FALSE(daemon_start()); })))
            if (l.rfind("ERROR", 0) == 0) log.push_back(l);
        char line[128];
        snprintf(line, sizeof line, "ERROR[RIGMAN]: daemon_start(N): unexpected borad type 0x%08X", code);
        EXPECT_EQ(Lines{line}, log);
        EXPECT_FALSE(bus().empty()) << "the MCU is created all the same";
        // The failed start has still created the MCU object, so it is released here before the
        // next round starts again.
        s_mcu.Destroy();

        // Three entries to begin with, so that the size check below notices if the failing call
        // clears or resizes the vector.
        std::vector<TARNInputFormat> formats(3);
        snprintf(line, sizeof line, "ERROR[RIGMAN]: daemon_get_formats(N): TARN_BOARD_TYPE = 0x%08X, unexpected value",
                 code);
        // With a version of 0.0.0 daemon_get_formats returns true without looking further, as
        // McuWithoutApplicationReportsNoInputs shows. One non-zero byte takes it on to the board
        // code.
        s_mcu.mAPROMVersion[0] = 1;
        EXPECT_EQ(Lines{line}, without_source_lines(logged([&] { EXPECT_FALSE(daemon_get_formats(formats)); })));
        EXPECT_EQ(3u, formats.size());
        s_mcu.mAPROMVersion[0] = 0;
    }
}

TEST_F(BoardTable, TviBoardLeavesTheMcuAlone) {
    TARN_BOARD_TYPE = 0x0004E183;
    boardsim::set_tp2823_input(0, 1, 0x02, false);
    boardsim::clear_trace();
    Lines log = logged([] { EXPECT_TRUE(daemon_start()); });
    EXPECT_TRUE(bus().empty()) << "the MCU object is not created";
    EXPECT_EQ(0u, count_prefix(log, "DEBUG[HI3531ASOC_MCU]"));
    EXPECT_EQ(48u, count_prefix(boardsim::trace_lines(), "tp2823 TP2802_WRITE_REG")) << "the decoders are started";

    // Formats without the MCU's version: its firmware reads 0.0.0 here.
    std::vector<TARNInputFormat> formats;
    logged([&] { EXPECT_TRUE(daemon_get_formats(formats)); });
    ASSERT_EQ(8u, formats.size());
    EXPECT_EQ(1920u, formats[1].nWidth);
    EXPECT_TRUE(logged([] { daemon_idle(); }).empty());

    boardsim::clear_trace();
    log = logged([] { daemon_stop(); });
    EXPECT_EQ(0u, count_prefix(log, "DEBUG[HI3531ASOC_MCU]")) << "nor destroyed";
    // Compares the whole trace, not only the bus lines, so stopping this board must do exactly one
    // recorded thing.
    EXPECT_EQ(Lines{"tp2823 close"}, boardsim::trace_lines());
    EXPECT_FALSE(board_has_mcu(0x0004E183));
    EXPECT_TRUE(board_has_mcu(0x0004E138));
}

TEST_F(BoardTable, IdleWorkOfTheBoardsThatHaveIt) {
    TARN_BOARD_TYPE = 0x0004E13A;  // WREN4AIO_V10: its LED cache
    started();
    TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN leds;
    // The same value in each byte makes the block easy to recognize once it reaches the registers.
    memset(&leds, 7, sizeof leds);
    _wren4aio_v10_detail_::SetLEDStatus(s_mcu, leds);
    // Setting the LEDs only fills the cache. The first daemon_idle writes the 104 bytes from
    // register 68, and the second finds nothing changed and stays off the bus.
    EXPECT_TRUE(bus().empty());
    logged([] { daemon_idle(); });
    EXPECT_EQ(std::vector<uint8_t>(104, 7), boardsim::mcu_register_bytes(68, 104));
    boardsim::clear_trace();
    logged([] { daemon_idle(); });
    EXPECT_TRUE(bus().empty());
    // Stopped while its own code is still set, and here because TearDown does not stop this
    // package.
    logged([] { daemon_stop(); });

    TARN_BOARD_TYPE = 0x0004E138;  // no idle work
    started();
    EXPECT_TRUE(logged([] { daemon_idle(); }).empty());
    EXPECT_TRUE(bus().empty());
}

TEST_F(BoardTable, FormatsOfTheBoard) {
    // Four records of six bytes: height and width with the low byte first, then the rate and a
    // flag byte. Record 0 is 0x02D0 by 0x0500, that is 720 lines of 1280 at 50. Record 3 holds
    // 0x021C = 540 lines, and with its last byte 0x03 it is reported as 1080. The records run
    // backwards, so record 0 ends up as formats[3].
    boardsim::seed_mcu_registers(0, {0xD0, 0x02, 0x00, 0x05, 50, 0x00, 0, 0, 0, 0, 0, 0,  //
                                     0, 0, 0, 0, 0, 0, 0x1C, 0x02, 0x80, 0x07, 60, 0x03});
    started();
    std::vector<TARNInputFormat> formats;
    EXPECT_TRUE(daemon_get_formats(formats));
    ASSERT_EQ(4u, formats.size());
    EXPECT_EQ(1920u, formats[0].nWidth);  // board input 0 is record 3
    EXPECT_EQ(1080u, formats[0].nHeight);
    EXPECT_EQ(0u, formats[1].nWidth);
    EXPECT_EQ(1280u, formats[3].nWidth);
    EXPECT_EQ(50.0, formats[3].dFrameRate);
    // The 24 bytes arrive in two transfers, 15 from register 0x00 and the other 9 from 0x0F.
    const Lines block = {"i2c w 0x64 00", "i2c r 0x64 D0 02 00 05 32 00 00 00 00 00 00 00 00 00 00", "i2c w 0x64 0F",
                         "i2c r 0x64 00 00 00 1C 02 80 07 3C 03"};
    EXPECT_EQ(block, bus()) << "one reading of the 24-byte resolution block";

    // A failed read leaves the vector as it was.
    boardsim::set_i2c_nak(0x64);
    // Seven differs from the four inputs of this board, so both a cleared and a refilled vector
    // would be noticed.
    std::vector<TARNInputFormat> seven(7);
    logged([&] { EXPECT_FALSE(daemon_get_formats(seven)); });
    EXPECT_EQ(7u, seven.size());
}

TEST_F(BoardTable, McuWithoutApplicationReportsNoInputs) {
    boardsim::set_mcu_versions({{0, 0, 0}, {0, 0, 0}, 9});
    started();
    // Success with an untouched vector: the caller has to expect its old size back, be it 0 or 7.
    for (size_t had : {0u, 7u}) {
        std::vector<TARNInputFormat> formats(had);
        EXPECT_TRUE(logged([&] { EXPECT_TRUE(daemon_get_formats(formats)); }).empty());
        EXPECT_EQ(had, formats.size());
    }
    EXPECT_TRUE(bus().empty()) << "no reading at all";

    s_mcu.mLDROMVersion = 9;
    unsigned char version[4];
    GetMCUROMVersion(s_mcu, version);
    // memcmp with a length, because the expected bytes begin with zeros, which would end a string
    // comparison at once. The loader version 9 is reported in the fourth byte.
    EXPECT_EQ(0, memcmp(version, "\0\0\0\x09", 4));
}

TEST_F(BoardTable, DebugDumpOnlyOnTheLynx40Boards) {
    started();
    std::vector<uint8_t> bytes(20);
    for (int i = 0; i < 20; ++i) bytes[i] = (uint8_t)(0xA0 + i);
    boardsim::seed_mcu_registers(0x55, bytes);

    EXPECT_TRUE(logged([] { mcu_debug(); }).empty());
    EXPECT_TRUE(bus().empty());

    // Zones of names of their own, ahead of UTC by a part of an hour: a short
    // name, and one of 200 characters (a quoted name holds letters, digits,
    // '+' and '-').
    std::string long_name;
    while (long_name.size() < 200) long_name += "Rig+5-30";
    long_name.resize(200);
    // In a TZ string the sign counts westwards, so -5:30 means five and a half hours ahead of UTC.
    // The angle brackets are what allows digits and signs in the long name.
    const std::string zones[] = {"RIG-5:30", "<" + long_name + ">-5:30"};
    for (const std::string& name : zones) {
        const ZoneForTheTest zone(name.c_str());
        for (uint32_t code : {0x0004E135u, 0x0004E139u}) {
            TARN_BOARD_TYPE = code;
            Lines log;
            // The date comes first, as "date" prints it (in the C locale), then
            // the bytes. Once within one second of the clock, "date" before and
            // after tells what it prints.
            std::string before, after;
            // Each try overwrites the log and clears the trace, so the checks below see the last
            // one only. Equal dates before and after mean that the dump ran within that same
            // second.
            for (int tries = 0; tries < 5 && (before.empty() || before != after); ++tries) {
                boardsim::clear_trace();
                before = date_now();
                log = logged([] { mcu_debug(); });
                after = date_now();
            }
            // One date line and three rows of bytes, as 20 bytes at eight to a row make 8 + 8 + 4.
            // Fatal, because the lines are indexed next.
            ASSERT_EQ(4u, log.size()) << name << " " << ::testing::PrintToString(log);
            EXPECT_EQ(before, log[0]) << name;
            EXPECT_EQ((Lines{"DEBUG[RIGMAN]: [ A0 A1 A2 A3 A4 A5 A6 A7 ]",
                             "DEBUG[RIGMAN]: [ A8 A9 AA AB AC AD AE AF ]", "DEBUG[RIGMAN]: [ B0 B1 B2 B3 ]"}),
                      Lines(log.begin() + 1, log.end()));
            EXPECT_EQ("i2c w 0x64 55", bus().at(0));
        }
    }
    // The board code is still that of the last round, 0x0004E139, so the dump does try to read and
    // meets the fault.
    boardsim::set_i2c_nak(0x64);
    Lines log = without_source_lines(logged([] { mcu_debug(); }));
    EXPECT_EQ("ERROR[RIGMAN]: mcu_debug(N): mcu.Read failed", log.back()) << "and nothing after it";
}

}  // namespace
