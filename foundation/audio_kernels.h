// The whole-group sample loops behind mixing, scaling and loudness, in two
// builds that give bit-identical results: the target's vector unit
// (audio_kernels_<unit>.cpp, chosen by the build) and portable C++. The
// sample functions themselves (groups, tails, figures) are written once, over
// either set.
//
// Loudness squares below the smallest normal float (FLT_MIN, 2^-126) count as
// zero on every path, because 32-bit ARM's NEON unit flushes them: a float
// sample of magnitude below 2^-63 (about 1.08e-19), subnormals included, adds
// nothing, and the accumulators never hold a subnormal. A not-a-number figure
// is one on every path, its sign and payload not fixed.
#pragma once

namespace __zz_audio__ {

struct Kernels {
    // dst += src saturated, groups of 8 samples.
    void (*mix8)(const short* src, short* dst, int groups);
    // dst = (src x scale + 16) >> 5, low 16 bits, groups of 4 samples.
    void (*scale4)(const short* src, short* dst, int groups, short scale);
    // acc[lane] += v x v in single precision, lane = sample index mod 4, the
    // square flushed to zero below FLT_MIN; v is the sample times kUnit16
    // (16-bit), or the sample itself (float).
    void (*sumsq4_16s)(const short* samples, int groups, float* acc);
    // The same over the 4 samples of one channel (0 or 1) in each group of 4
    // interleaved stereo frames.
    void (*sumsq4_16s_channel)(const short* samples, int groups, int channel, float* acc);
    void (*sumsq4_32f)(const float* samples, int groups, float* acc);
};

// The float nearest 1/32767 (bit pattern 0x38000100).
const float kUnit16 = 3.05185094e-05f;

const Kernels& vector_kernels();    // the build's vector unit; portable where it has none
const Kernels& portable_kernels();

// The sample functions over one set of kernels.
void mix(const Kernels& k, const short* src, short* dst, int count);
void scale(const Kernels& k, const short* src, short* dst, int count, short scale);
double volume_16s(const Kernels& k, const short* samples, int count);
double volume_16s_channel(const Kernels& k, const short* samples, int frames, int channel);
double volume_32f(const Kernels& k, const float* samples, int count);

}  // namespace __zz_audio__
