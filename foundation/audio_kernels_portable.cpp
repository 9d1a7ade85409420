// The whole-group loops in plain C++, lane by lane as the vector units do
// them (compiled without contraction of multiply and add).
#include <cfloat>

#include "audio_kernels.h"

namespace __zz_audio__ {

namespace {

short saturate(int v) { return (short)(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

void mix8(const short* src, short* dst, int groups) {
    for (int i = 0; i < groups * 8; ++i) dst[i] = saturate(dst[i] + src[i]);
}

void scale4(const short* src, short* dst, int groups, short scale) {
    for (int i = 0; i < groups * 4; ++i) dst[i] = (short)((src[i] * scale + 16) >> 5);
}

void add_square(float* acc, int lane, float v) {
    float square = v * v;
    if (square < FLT_MIN) square = 0;  // as NEON flushes it; a NaN stays
    acc[lane] = acc[lane] + square;
}

void sumsq4_16s(const short* s, int groups, float* acc) {
    for (int i = 0; i < groups * 4; ++i) add_square(acc, i % 4, (float)s[i] * kUnit16);
}

void sumsq4_16s_channel(const short* s, int groups, int channel, float* acc) {
    for (int i = 0; i < groups * 4; ++i) add_square(acc, i % 4, (float)s[2 * i + channel] * kUnit16);
}

void sumsq4_32f(const float* s, int groups, float* acc) {
    for (int i = 0; i < groups * 4; ++i) add_square(acc, i % 4, s[i]);
}

const Kernels kPortable = {mix8, scale4, sumsq4_16s, sumsq4_16s_channel, sumsq4_32f};

}  // namespace

const Kernels& portable_kernels() { return kPortable; }

}  // namespace __zz_audio__
