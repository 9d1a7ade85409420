/*
 * Runs each sample job as whole groups through a kernel set and, for mixing and scaling, finishes
 * the remainder in plain C++. The ZzUtils functions pass in the build's vector kernels; the
 * functions below them accept either set. Loudness gathers four partial sums, which figure adds up
 * and logdb turns into the result.
 */
#include <cmath>
#include <limits>

#include "audio.h"
#include "audio_kernels.h"

#define ZZ_LOG_TAG "ZzUtils"
#include "log_printers.h"

namespace __zz_audio__ {

// Negative counts truncate toward zero like the groups do, so they do nothing.
void mix(const Kernels& k, const short* src, short* dst, int count) {
    // With count 19, two groups cover samples 0 to 15 and the loop mixes 16 to 18.
    int whole = count / 8 * 8;
    k.mix8(src, dst, count / 8);
    for (int i = whole; i < count; ++i) dst[i] = ZzUtils::sadd_16s(dst[i], src[i]);
}

// A product of 24 gives (24 + 16) >> 5 = 1 in a group but 24 >> 5 = 0 in the tail.
void scale(const Kernels& k, const short* src, short* dst, int count, short scale) {
    int whole = count / 4 * 4;
    k.scale4(src, dst, count / 4, scale);
    // The tail rounds down, unlike the groups.
    for (int i = whole; i < count; ++i) dst[i] = (short)((src[i] * scale) >> 5);
}

static double figure(const float* acc, int count) {
    double sum = (double)acc[0] + (double)acc[1] + (double)acc[2] + (double)acc[3];
    return ZzUtils::logdb(sum, count);
}

double volume_16s(const Kernels& k, const short* samples, int count) {
    float acc[4] = {0, 0, 0, 0};
    k.sumsq4_16s(samples, count / 4, acc);
    return figure(acc, count);
}

double volume_16s_channel(const Kernels& k, const short* samples, int frames, int channel) {
    float acc[4] = {0, 0, 0, 0};
    k.sumsq4_16s_channel(samples, frames / 4, channel, acc);
    // One channel has one sample a frame, so the divisor is frames.
    return figure(acc, frames);
}

double volume_32f(const Kernels& k, const float* samples, int count) {
    float acc[4] = {0, 0, 0, 0};
    k.sumsq4_32f(samples, count / 4, acc);
    return figure(acc, count);
}

}  // namespace __zz_audio__

namespace ZzUtils {

using namespace __zz_audio__;

short sadd_16s(short a, short b) {
    // The sum is formed in int, so 32767 + 1 reaches the test as 32768 and is clamped.
    int sum = a + b;
    if (sum > 32767) return 32767;
    if (sum < -32768) return -32768;
    return (short)sum;
}

void mix_audio_16s(short* src, short* dst, int count) { mix(vector_kernels(), src, dst, count); }

void audio_scale_16s(short* src, short* dst, int count, short factor) {
    scale(vector_kernels(), src, dst, count, factor);
}

// Linear in amplitude: a mean square of 1 gives 300, 0.25 gives 150. A zero sum over a zero count
// gives not-a-number.
double logdb(double sum, int count) { return sqrt(sum / count) * 300.0; }

void volume_db_16s(short* samples, int count, double* out) { *out = volume_16s(vector_kernels(), samples, count); }

void volume_db_16s(short* samples, int frames, int channel, double* out) {
    // Any other channel would read past the last frame.
    if (channel != 0 && channel != 1) {
        __log_print_error("%s(%d): unexpected value, channel = %d", __FUNCTION__, __LINE__, channel);
        *out = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    *out = volume_16s_channel(vector_kernels(), samples, frames, channel);
}

void volume_db_32f(float* samples, int count, double* out) { *out = volume_32f(vector_kernels(), samples, count); }

}  // namespace ZzUtils
