// The whole-group loops on SSE2 (x86-64).
#include <cfloat>
#include <emmintrin.h>

#include "audio_kernels.h"

namespace __zz_audio__ {

namespace {

void mix8(const short* src, short* dst, int groups) {
    for (int g = 0; g < groups; ++g) {
        __m128i a = _mm_loadu_si128((const __m128i*)(src + 8 * g));
        __m128i b = _mm_loadu_si128((const __m128i*)(dst + 8 * g));
        _mm_storeu_si128((__m128i*)(dst + 8 * g), _mm_adds_epi16(b, a));
    }
}

// (p + 16) >> 5 of four 32-bit products, sign-extended from their low 16 bits
// so that packing keeps exactly those bits.
__m128i round_low16(__m128i products) {
    __m128i r = _mm_srai_epi32(_mm_add_epi32(products, _mm_set1_epi32(16)), 5);
    return _mm_srai_epi32(_mm_slli_epi32(r, 16), 16);
}

void scale4(const short* src, short* dst, int groups, short scale) {
    const __m128i k = _mm_set1_epi16(scale);
    int g = 0;
    for (; g + 2 <= groups; g += 2) {  // two groups a register
        __m128i s = _mm_loadu_si128((const __m128i*)(src + 4 * g));
        __m128i lo = _mm_mullo_epi16(s, k), hi = _mm_mulhi_epi16(s, k);
        __m128i p0 = round_low16(_mm_unpacklo_epi16(lo, hi));
        __m128i p1 = round_low16(_mm_unpackhi_epi16(lo, hi));
        _mm_storeu_si128((__m128i*)(dst + 4 * g), _mm_packs_epi32(p0, p1));
    }
    if (g < groups) {
        __m128i s = _mm_loadl_epi64((const __m128i*)(src + 4 * g));
        __m128i p = round_low16(_mm_unpacklo_epi16(_mm_mullo_epi16(s, k), _mm_mulhi_epi16(s, k)));
        _mm_storel_epi64((__m128i*)(dst + 4 * g), _mm_packs_epi32(p, p));
    }
}

// acc + v x v, each square below FLT_MIN flushed to zero as NEON does
// (not-less-than keeps a NaN).
__m128 add_squares(__m128 acc, __m128 v) {
    __m128 square = _mm_mul_ps(v, v);
    return _mm_add_ps(acc, _mm_and_ps(square, _mm_cmpnlt_ps(square, _mm_set1_ps(FLT_MIN))));
}

// Four 32-bit lanes to floats times kUnit16, squared into the accumulators.
__m128 add_squares(__m128 acc, __m128i lanes32) {
    return add_squares(acc, _mm_mul_ps(_mm_cvtepi32_ps(lanes32), _mm_set1_ps(kUnit16)));
}

void sumsq4_16s(const short* s, int groups, float* acc) {
    __m128 a = _mm_loadu_ps(acc);
    for (int g = 0; g < groups; ++g) {
        __m128i x = _mm_loadl_epi64((const __m128i*)(s + 4 * g));
        a = add_squares(a, _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
    }
    _mm_storeu_ps(acc, a);
}

void sumsq4_16s_channel(const short* s, int groups, int channel, float* acc) {
    __m128 a = _mm_loadu_ps(acc);
    for (int g = 0; g < groups; ++g) {
        // Four stereo frames: channel 0 is the low half of each 32-bit frame.
        __m128i x = _mm_loadu_si128((const __m128i*)(s + 8 * g));
        __m128i lanes = channel == 0 ? _mm_srai_epi32(_mm_slli_epi32(x, 16), 16) : _mm_srai_epi32(x, 16);
        a = add_squares(a, lanes);
    }
    _mm_storeu_ps(acc, a);
}

void sumsq4_32f(const float* s, int groups, float* acc) {
    __m128 a = _mm_loadu_ps(acc);
    for (int g = 0; g < groups; ++g) a = add_squares(a, _mm_loadu_ps(s + 4 * g));
    _mm_storeu_ps(acc, a);
}

const Kernels kSse2 = {mix8, scale4, sumsq4_16s, sumsq4_16s_channel, sumsq4_32f};

}  // namespace

const Kernels& vector_kernels() { return kSse2; }

}  // namespace __zz_audio__
