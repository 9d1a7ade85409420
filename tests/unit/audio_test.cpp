#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "audio.h"
#include "audio_kernels.h"

namespace {

using namespace ZzUtils;
namespace za = __zz_audio__;

TEST(Audio, SaturatingAdd) {
    const short cases[][3] = {
        {30000, 10000, 32767}, {-30000, -10000, -32768}, {30000, -10000, 20000},
        {32767, 1, 32767},     {-32768, -1, -32768},     {-32768, 32767, -1},
        {0, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c[2], sadd_16s(c[0], c[1])) << c[0] << " + " << c[1];
}

TEST(Audio, MixSaturatesInGroupsAndTail) {
    // Nine samples: one group of eight and a tail of one, both saturating.
    std::vector<short> src = {30000, -30000, 5, 0, 1, -1, 100, 32767, 30000};
    std::vector<short> dst = {10000, -10000, 5, 0, 1, -1, -100, 32767, 10000};
    mix_audio_16s(src.data(), dst.data(), 9);
    EXPECT_EQ((std::vector<short>{32767, -32768, 10, 0, 2, -2, 0, 32767, 32767}), dst);
    mix_audio_16s(src.data(), dst.data(), -3);  // a negative count does nothing
    EXPECT_EQ(32767, dst[0]);
}

TEST(Audio, ScaleRoundsToNearestInGroupsAndDownInTheTail) {
    const struct {
        short sample, scale;
        short in_group, in_tail;
    } cases[] = {
        {1, 16, 1, 0},  // one half: rounded up in a group, down in the tail
        {1000, 16, 500, 500},
        {-1, 16, 0, -1},
        {-3, 16, -1, -2},  // -1.5
        {3, 32, 3, 3},     // unity
        {32767, 64, -2, -2},  // 65534 keeps its low 16 bits: no saturation
        {-32768, 33, -33792 + 65536, -33792 + 65536},
    };
    for (const auto& c : cases) {
        short src[5] = {c.sample, c.sample, c.sample, c.sample, c.sample};
        short dst[5] = {};
        audio_scale_16s(src, dst, 5, c.scale);
        EXPECT_EQ(c.in_group, dst[0]) << c.sample << " x " << c.scale;
        EXPECT_EQ(c.in_group, dst[3]);
        EXPECT_EQ(c.in_tail, dst[4]) << c.sample << " x " << c.scale;
    }
}

TEST(Audio, LoudnessReadsWholeGroupsOnly) {
    short full[6] = {32767, 32767, 32767, 32767, 32767, 32767};
    double db = 0;
    volume_db_16s(full, 6, &db);
    // Four squares of (32767 k)^2, just about 1 each, over the count of 6.
    EXPECT_NEAR(300.0 * std::sqrt(4.0 / 6.0), db, 1e-4);
    volume_db_16s(full, 4, &db);
    EXPECT_NEAR(300.0, db, 1e-4);
    volume_db_16s(full, 3, &db);  // no whole group
    EXPECT_EQ(0.0, db);
    volume_db_16s(full, 0, &db);
    EXPECT_TRUE(std::isnan(db));

    float f[5] = {0.5f, -0.5f, 0.5f, -0.5f, 1.0f};
    volume_db_32f(f, 5, &db);
    EXPECT_DOUBLE_EQ(300.0 * std::sqrt(1.0 / 5.0), db);
}

TEST(Audio, LoudnessOfOneStereoChannel) {
    // Eight frames, channel 0 full scale, channel 1 silent; the figure divides by frames.
    std::vector<short> frames;
    for (int i = 0; i < 9; ++i) frames.insert(frames.end(), {32767, 0});
    double left = 0, right = -1;
    volume_db_16s(frames.data(), 9, 0, &left);
    volume_db_16s(frames.data(), 9, 1, &right);
    EXPECT_NEAR(300.0 * std::sqrt(8.0 / 9.0), left, 1e-4);
    EXPECT_EQ(0.0, right);
    double other = 0;
    volume_db_16s(frames.data(), 9, 2, &other);  // refused: it would read past the last frame
    EXPECT_TRUE(std::isnan(other));
}

// The vector unit's loops against the portable ones on the same samples,
// over counts that cover every tail length.
TEST(Audio, VectorAndPortablePathsAgreeBitForBit) {
    std::mt19937 rng(15);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::uniform_real_distribution<float> fsample(-1.5f, 1.5f);
    const za::Kernels& v = za::vector_kernels();
    const za::Kernels& p = za::portable_kernels();
    for (int count : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 63, 64, 1001}) {
        std::vector<short> src(count + 1), dst(count + 1);
        std::vector<float> fl(count + 1);
        for (int i = 0; i <= count; ++i) src[i] = (short)sample(rng), dst[i] = (short)sample(rng), fl[i] = fsample(rng);
        // Full scale at both ends, so saturation and wrapping are reached.
        src[0] = -32768, dst[0] = -32768;
        if (count > 1) src[count - 1] = 32767, dst[count - 1] = 32767;

        std::vector<short> a = dst, b = dst;
        za::mix(v, src.data(), a.data(), count);
        za::mix(p, src.data(), b.data(), count);
        EXPECT_EQ(b, a) << "mix " << count;

        for (short scale : {0, 1, 16, 32, 33, 100, 1024, -7, 32767, -32768}) {
            a = dst, b = dst;
            za::scale(v, src.data(), a.data(), count, scale);
            za::scale(p, src.data(), b.data(), count, scale);
            EXPECT_EQ(b, a) << "scale " << count << " x " << scale;
        }

        auto same = [&](double x, double y, const char* what) {
            EXPECT_EQ(0, memcmp(&x, &y, sizeof x)) << what << " " << count << ": " << x << " " << y;
        };
        same(za::volume_16s(v, src.data(), count), za::volume_16s(p, src.data(), count), "volume_16s");
        same(za::volume_32f(v, fl.data(), count), za::volume_32f(p, fl.data(), count), "volume_32f");
        for (int ch : {0, 1})
            same(za::volume_16s_channel(v, src.data(), count / 2, ch),
                 za::volume_16s_channel(p, src.data(), count / 2, ch), "volume_16s_channel");
    }
}

// Squares below FLT_MIN count as zero on both paths: the samples around
// 2^-63, subnormals, and a lane that already holds FLT_MIN (gradual underflow
// would add to it). Each row is one group of four, or two.
TEST(Audio, FloatLoudnessFlushesSquaresBelowTheSmallestNormal) {
    const float edge = std::ldexp(1.0f, -63);  // squared: exactly FLT_MIN
    const float below = std::nextafter(edge, 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        std::vector<float> samples;
        double sum;  // of the kept squares
    } cases[] = {
        {{edge, 0, 0, 0}, FLT_MIN},
        {{-edge, edge, 0, 0}, 2.0 * FLT_MIN},
        {{below, -below, below, below}, 0},
        {{1e-20f, 1e-30f, FLT_MIN, -FLT_MIN}, 0},
        {{FLT_TRUE_MIN, -1e-40f, std::nextafter(FLT_MIN, 0.0f), 0}, 0},  // subnormal samples
        {{edge, 0, 0, 0, below, 0, 0, 0}, FLT_MIN},                       // FLT_MIN + a flushed square
        {{edge, 0, 0, 0, edge, 0, 0, 0}, 2.0 * FLT_MIN},
        {{0.5f, 1e-20f, 0, 0}, 0.25},
        {{inf, 1e-20f, 0, 0}, (double)inf},
    };
    for (const auto& c : cases) {
        const int count = (int)c.samples.size();
        const double expected = logdb(c.sum, count);
        const double vector = za::volume_32f(za::vector_kernels(), c.samples.data(), count);
        const double portable = za::volume_32f(za::portable_kernels(), c.samples.data(), count);
        EXPECT_EQ(0, memcmp(&expected, &vector, sizeof expected)) << ::testing::PrintToString(c.samples) << vector;
        EXPECT_EQ(0, memcmp(&expected, &portable, sizeof expected)) << ::testing::PrintToString(c.samples) << portable;
    }
    const float with_nan[4] = {nan, 1.0f, 1e-20f, FLT_TRUE_MIN};
    EXPECT_TRUE(std::isnan(za::volume_32f(za::vector_kernels(), with_nan, 4)));
    EXPECT_TRUE(std::isnan(za::volume_32f(za::portable_kernels(), with_nan, 4)));

    // Every power of two from the subnormals to the normal range, each with a
    // neighbour on both sides, on its own and added to a lane holding FLT_MIN.
    std::vector<float> sweep;
    for (int e = -149; e <= -40; ++e)
        for (float v : {std::ldexp(1.0f, e), std::nextafter(std::ldexp(1.0f, e), 0.0f),
                        std::nextafter(std::ldexp(1.0f, e), 1.0f)})
            sweep.insert(sweep.end(), {v, -v, 0, v, edge, v, 0, 0});
    for (int n = 4; n <= (int)sweep.size(); n += 4) {
        const double vector = za::volume_32f(za::vector_kernels(), sweep.data(), n);
        const double portable = za::volume_32f(za::portable_kernels(), sweep.data(), n);
        EXPECT_EQ(0, memcmp(&portable, &vector, sizeof vector)) << n << ": " << portable << " " << vector;
    }
}

TEST(Audio, DupSamplersCopyOneFrameFromTheirPositions) {
    // Two planes of 16 bytes each, filled 0..15 and 100..115.
    unsigned char s0[16], s1[16];
    for (int i = 0; i < 16; ++i) s0[i] = (unsigned char)i, s1[i] = (unsigned char)(100 + i);
    unsigned char* src[2] = {s0, s1};
    audio_dup_u8c1 u8c1;
    audio_dup_u8c2 u8c2;
    audio_dup_s16c1 s16c1;
    audio_dup_s16c2 s16c2;
    audio_dup_s16p2 s16p2;
    audio_dup_fltc1 fltc1;
    audio_dup_fltc2 fltc2;
    audio_dup_fltp2 fltp2;
    const struct {
        const char* name;
        audio_sampler* sampler;
        int bytes;  // a frame's bytes in each plane
        bool two_planes;
    } cases[] = {
        {"u8c1", &u8c1, 1, false},   {"u8c2", &u8c2, 2, false}, {"s16c1", &s16c1, 2, false},
        {"s16c2", &s16c2, 4, false}, {"s16p2", &s16p2, 2, true}, {"fltc1", &fltc1, 4, false},
        {"fltc2", &fltc2, 8, false}, {"fltp2", &fltp2, 4, true},
    };
    for (const auto& c : cases) {
        unsigned char d0[16] = {}, d1[16] = {};
        unsigned char* dst[2] = {d0, d1};
        c.sampler->sample(src, 1, dst, 0, 1);  // frame 1 of the source to frame 0
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(i < c.bytes ? s0[c.bytes + i] : 0, d0[i]) << c.name << " byte " << i;
            EXPECT_EQ(c.two_planes && i < c.bytes ? s1[c.bytes + i] : 0, d1[i]) << c.name << " plane 1 byte " << i;
        }
    }
}

TEST(Audio, ScalersScaleFromTheirPositions) {
    short p0[8] = {64, 64, 64, 64, 64, 64, 64, 64}, p1[8] = {640, 640, 640, 640, 640, 640, 640, 640};
    unsigned char* src[2] = {(unsigned char*)p0, (unsigned char*)p1};
    short d0[8], d1[8];
    unsigned char* dst[2] = {(unsigned char*)d0, (unsigned char*)d1};
    auto run = [&](audio_sampler&& s) {
        std::fill(d0, d0 + 8, 0), std::fill(d1, d1 + 8, 0);
        s.sample(src, 1, dst, 2, 2);
        return std::vector<short>(d0, d0 + 8);
    };
    EXPECT_EQ((std::vector<short>{0, 0, 32, 32, 0, 0, 0, 0}), run(audio_scaler_s16c1(16)));
    EXPECT_EQ((std::vector<short>{0, 0, 0, 0, 128, 128, 128, 128}), run(audio_scaler_s16c2(64)));
    EXPECT_EQ((std::vector<short>{0, 0, 64, 64, 0, 0, 0, 0}), run(audio_scaler_s16p2(32, 8)));
    EXPECT_EQ((std::vector<short>{0, 0, 160, 160, 0, 0, 0, 0}), std::vector<short>(d1, d1 + 8));
}

}  // namespace
