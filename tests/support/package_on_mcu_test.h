// Fixture of the board packages' in-process tests: a package operation run
// on a filled MCU register file, its log lines and its effect on the file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "boardsim/backdoor.h"
#include "log_lines.h"
#include "mcu_test.h"
#include "register_changes.h"

class PackageOnMcuTest : public McuTest {
protected:
    using Lines = std::vector<std::string>;
    using Bytes = std::vector<uint8_t>;

    void SetUp() override {
        McuTest::SetUp();
        start();
        fill();
    }

    static void fill() {
        fill_mcu_registers();
        boardsim::clear_trace();
    }
    // Runs f on a filled register file; its RIGMAN lines, source lines as N.
    template <typename F>
    static Lines on_filled(F f) {
        fill();
        return rigman_lines(logged(f));
    }
    template <typename F>
    static Lines rigman_lines_of(F f) {
        return rigman_lines(logged(f));
    }
    // The register-file changes of bytes at offset.
    static RegisterChanges at(int offset, const Bytes& bytes) {
        RegisterChanges out;
        for (size_t i = 0; i < bytes.size(); ++i) out[offset + static_cast<int>(i)] = bytes[i];
        return out;
    }
    static RegisterChanges both(RegisterChanges a, const RegisterChanges& b) {
        a.insert(b.begin(), b.end());
        return a;
    }
    // The bus traffic of the trace, without sleeps and register accesses.
    static Lines traffic() {
        Lines out;
        for (const std::string& l : boardsim::trace_lines())
            if (l.rfind("i2c ", 0) == 0 || l.rfind("mcu line", 0) == 0) out.push_back(l);
        return out;
    }
};

// A resolution record as the register file holds it.
inline std::vector<uint8_t> resolution_record(uint16_t height, uint16_t width, uint8_t fps, uint8_t flags) {
    return {(uint8_t)height, (uint8_t)(height >> 8), (uint8_t)width, (uint8_t)(width >> 8), fps, flags};
}

// The expected reading of one input.
struct InputReading {
    unsigned width, height, interlaced;
    double rate;
    unsigned extra;
};

inline void expect_reading(const TARNInputFormat& f, int video_input, const InputReading& r) {
    EXPECT_EQ(video_input, f.nVideoInput);
    EXPECT_EQ(0, f.nAudioInput);
    EXPECT_EQ(r.width, f.nWidth);
    EXPECT_EQ(r.height, f.nHeight);
    EXPECT_EQ(r.interlaced, f.bInterlaced);
    EXPECT_EQ(r.rate, f.dFrameRate);
    EXPECT_EQ(r.extra, f.nExtraFlag);
    EXPECT_EQ(2u, f.nChannels);
    EXPECT_EQ(16u, f.nBitsPerSample);
    EXPECT_EQ(48000u, f.nSampleRate);
}
