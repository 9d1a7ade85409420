/*
 * Drives the temperature sensor code against simulated registers, from start-up to the line the
 * client prints. _init_ writes the control register and maps the result register,
 * get_tsensor_temperature turns its low byte into degrees, and ask and printed carry the answer
 * through the daemon's and the client's switches. The mapped pointer is global state, so a test
 * has to call _init_ before it pokes codes, and TearDown undoes the mapping.
 */
#include <cmath>

#include "dispatch.h"
#include "log_lines.h"
#include "memmap.h"
#include "sim_test.h"
#include "tsensor.h"

using namespace __rigman_detail__;

namespace {

const uint32_t kResult = 0x120E0114;

class TSensor : public SimTest {
protected:
    void TearDown() override {
        // A test whose mapping failed leaves the pointer null and is skipped here; the mapping
        // list must be empty either way.
        if (tsensor_R0114) _uninit_();
        EXPECT_EQ(nullptr, pTMMAPNode) << "the sensor left a mapping behind";
        SimTest::TearDown();
    }
    // The daemon's answer to request 0x123, through the executor switch.
    resp_t ask() {
        req_t req{};
        EXPECT_TRUE(on_tarn_tsensor_detect::on_parse(req, resp_));
        resp_t resp{};
        EXPECT_TRUE(on_req_impl(req, resp));
        return resp;
    }
    // What the client prints for an answer, through the printer switch.
    std::vector<std::string> printed(resp_t resp) {
        req_t req{};
        return without_source_lines(logged([&] { EXPECT_TRUE(on_resp_impl(req, resp)); }));
    }
    resp_t resp_{};
};

TEST_F(TSensor, StartProgramsControlRegisterAndMapsResult) {
    // Clearing first keeps the fixture's own start-up accesses out of the exact comparison below.
    boardsim::clear_trace();
    _init_();
    EXPECT_EQ(std::vector<std::string>{"reg w 0x120E0110 0x20010000"}, boardsim::trace_lines());
    ASSERT_NE(nullptr, tsensor_R0114);
    EXPECT_EQ(50.0, get_tsensor_temperature());  // the sensor's reset code 128
}

TEST_F(TSensor, CodeConvertsInWholeDegrees) {
    _init_();
    const struct {
        uint32_t word;
        double celsius;
    } cases[] = {
        {0, -40}, {1, -40}, {56, -1}, {57, 0}, {128, 50}, {254, 138}, {255, 139},
        {0xFFFFFF80, 50},  // only the low byte is the code
    };
    // The mapping stays in place while the word behind it changes, so each call has to read the
    // register afresh.
    for (const auto& c : cases) {
        boardsim::phys_poke(kResult, c.word);
        EXPECT_EQ(c.celsius, get_tsensor_temperature()) << "code word " << c.word;
    }
}

TEST_F(TSensor, AnswerCarriesTemperatureAtByte16) {
    _init_();
    boardsim::phys_poke(kResult, 57);
    resp_t resp = ask();
    EXPECT_EQ(0x8123u, resp.h.id);
    EXPECT_EQ(16u, resp.h.payload_size);
    EXPECT_EQ(1u, resp.u.tarn_tsensor_detect.valid);
    double at16;
    // Reading by byte offset pins the layout on the wire: 8 bytes of header, valid at 8, and the
    // double at 16, which makes the payload 24 - 8 = 16.
    memcpy(&at16, (const char*)&resp + 16, sizeof at16);
    EXPECT_EQ(0.0, at16);

    resp.u.tarn_tsensor_detect.temperature = -1;
    EXPECT_EQ(std::vector<std::string>{"INFO[RIGMAN]: Temperature -1.000"}, printed(resp));
}

TEST_F(TSensor, UnmappableResultRegisterIsAnsweredAsFailed) {
    // The control register at 0x120E0110 and the result register at 0x120E0114 share this page, so
    // both mappings fail. Start-up goes on after the first failure, hence two pairs of lines.
    boardsim::set_fault("unmappable_pages", "0x120E0000");
    auto start = without_source_lines(logged([] { _init_(); }));
    EXPECT_EQ(nullptr, tsensor_R0114);
    EXPECT_EQ((std::vector<std::string>{
                  "ERROR[memmap]: memmap():mmap @ 0x120e0000 error!",
                  "ERROR[ZzUtils_Hisiv]: writel(N): map register address(120E0110) failed",
                  "ERROR[memmap]: memmap():mmap @ 0x120e0000 error!",
                  "ERROR[RIGMAN]: _init_(N): map register address(120E0114) failed",
              }),
              start);

    resp_t resp;
    auto asked = without_source_lines(logged([&] { resp = ask(); }));
    EXPECT_EQ(std::vector<std::string>{"ERROR[RIGMAN]: get_tsensor_temperature(N): result register not mapped"}, asked);
    // The function itself returns NaN, but the answer carries valid = 0 and a temperature of 0.0,
    // so a client has to look at valid first.
    logged([] { EXPECT_TRUE(std::isnan(get_tsensor_temperature())); });
    EXPECT_EQ(0x8123u, resp.h.id);
    EXPECT_EQ(16u, resp.h.payload_size);
    EXPECT_EQ(0u, resp.u.tarn_tsensor_detect.valid);
    EXPECT_EQ(0.0, resp.u.tarn_tsensor_detect.temperature);

    EXPECT_EQ(std::vector<std::string>{"ERROR[RIGMAN]: on_resp(N): temperature not available"}, printed(resp));

    // TearDown skips _uninit_ when the pointer is null, so the stop after a failed start is
    // exercised here by hand.
    auto stop = logged([] { _uninit_(); });
    EXPECT_EQ(std::vector<std::string>{"ERROR[memmap]: memunmap(): address have not been mmaped!"}, stop);
}

TEST_F(TSensor, PrinterRefusesOtherAnswers) {
    req_t req{};
    resp_t resp{};
    resp.h.id = 0x8102;
    auto lines = without_source_lines(logged([&] { EXPECT_FALSE(on_tarn_tsensor_detect::on_resp(req, resp)); }));
    EXPECT_EQ(std::vector<std::string>{"ERROR[RIGMAN]: on_resp(N), resp.h.id = 0x8102, unexpected value"}, lines);
}

}  // namespace
