// The whole-group loops on NEON (32-bit ARM). Multiply and add stay separate
// instructions: a fused or accumulating form would round differently.
#include <arm_neon.h>
#include <cfloat>

#include "audio_kernels.h"

namespace __zz_audio__ {

namespace {

void mix8(const short* src, short* dst, int groups) {
    for (int g = 0; g < groups; ++g) vst1q_s16(dst + 8 * g, vqaddq_s16(vld1q_s16(dst + 8 * g), vld1q_s16(src + 8 * g)));
}

void scale4(const short* src, short* dst, int groups, short scale) {
    const int16x4_t k = vdup_n_s16(scale);
    const int32x4_t half = vdupq_n_s32(16);
    for (int g = 0; g < groups; ++g) {
        int32x4_t p = vaddq_s32(vmull_s16(vld1_s16(src + 4 * g), k), half);
        vst1_s16(dst + 4 * g, vmovn_s32(vshrq_n_s32(p, 5)));  // narrowing keeps the low 16 bits
    }
}

// acc + v x v, each square below FLT_MIN zero: 32-bit ARM's NEON flushes it
// already, AArch64's keeps subnormals unless told (not-less-than keeps a NaN).
float32x4_t add_squares(float32x4_t acc, float32x4_t v) {
    float32x4_t square = vmulq_f32(v, v);
    uint32x4_t keep = vmvnq_u32(vcltq_f32(square, vdupq_n_f32(FLT_MIN)));
    return vaddq_f32(acc, vreinterpretq_f32_u32(vandq_u32(vreinterpretq_u32_f32(square), keep)));
}

float32x4_t add_squares(float32x4_t acc, int16x4_t samples) {
    return add_squares(acc, vmulq_f32(vcvtq_f32_s32(vmovl_s16(samples)), vdupq_n_f32(kUnit16)));
}

void sumsq4_16s(const short* s, int groups, float* acc) {
    float32x4_t a = vld1q_f32(acc);
    for (int g = 0; g < groups; ++g) a = add_squares(a, vld1_s16(s + 4 * g));
    vst1q_f32(acc, a);
}

void sumsq4_16s_channel(const short* s, int groups, int channel, float* acc) {
    float32x4_t a = vld1q_f32(acc);
    for (int g = 0; g < groups; ++g) {
        int16x4x2_t frames = vld2_s16(s + 8 * g);  // de-interleaves the two channels
        a = add_squares(a, channel == 0 ? frames.val[0] : frames.val[1]);
    }
    vst1q_f32(acc, a);
}

void sumsq4_32f(const float* s, int groups, float* acc) {
    float32x4_t a = vld1q_f32(acc);
    for (int g = 0; g < groups; ++g) a = add_squares(a, vld1q_f32(s + 4 * g));
    vst1q_f32(acc, a);
}

const Kernels kNeon = {mix8, scale4, sumsq4_16s, sumsq4_16s_channel, sumsq4_32f};

}  // namespace

const Kernels& vector_kernels() { return kNeon; }

}  // namespace __zz_audio__
