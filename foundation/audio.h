// 16-bit and float audio helpers: saturating mixing, fixed-point scaling,
// loudness figures, and the sampler family that copies or scales frames
// between plane buffers. Counts are samples unless said otherwise.
#pragma once
#include <cstddef>
#include <cstring>

namespace ZzUtils {

short sadd_16s(short a, short b);  // a + b saturated to -32768..32767

// dst[i] = sadd_16s(dst[i], src[i]).
void mix_audio_16s(short* src, short* dst, int count);

// dst[i] = src[i] x scale / 32. Whole groups of four round to nearest
// ((p + 16) >> 5), the last count mod 4 samples round down (p >> 5); both
// keep the low 16 bits without saturating.
void audio_scale_16s(short* src, short* dst, int count, short scale);

// Loudness: sqrt(sum of squares / count) x 300, squares of whole groups of
// four samples only (16-bit samples taken as fractions of 32767). The
// per-channel form reads one channel (0 or 1) of interleaved stereo frames.
void volume_db_16s(short* samples, int count, double* out);
void volume_db_16s(short* samples, int frames, int channel, double* out);
void volume_db_32f(float* samples, int count, double* out);
double logdb(double sum, int count);

// Copies or scales frames from one position of the source planes to one of
// the destination planes (positions and counts in frames; interleaved
// formats use plane 0; buffers must not overlap).
class audio_sampler {
public:
    virtual void sample(unsigned char** src, int src_pos, unsigned char** dst, int dst_pos, int frames) = 0;

protected:
    // Not virtual: deleting a sampler through this base is refused at compile time.
    ~audio_sampler() = default;
};

// Copies frames of Bytes bytes a plane, from each of Planes planes in turn.
template <int Bytes, int Planes>
class audio_dup_frames : public audio_sampler {
public:
    void sample(unsigned char** src, int src_pos, unsigned char** dst, int dst_pos, int frames) override {
        if (frames <= 0) return;
        for (int p = 0; p < Planes; ++p)
            memcpy(dst[p] + (ptrdiff_t)dst_pos * Bytes, src[p] + (ptrdiff_t)src_pos * Bytes, (size_t)frames * Bytes);
    }
};

class audio_dup_u8c1 : public audio_dup_frames<1, 1> {};
class audio_dup_u8c2 : public audio_dup_frames<2, 1> {};
class audio_dup_s16c1 : public audio_dup_frames<2, 1> {};
class audio_dup_s16c2 : public audio_dup_frames<4, 1> {};
class audio_dup_s16p2 : public audio_dup_frames<2, 2> {};
class audio_dup_fltc1 : public audio_dup_frames<4, 1> {};
class audio_dup_fltc2 : public audio_dup_frames<8, 1> {};
class audio_dup_fltp2 : public audio_dup_frames<4, 2> {};

// Scales are fixed point with 5 fraction bits: 32 is unity gain.
class audio_scaler_s16c1 : public audio_sampler {
public:
    explicit audio_scaler_s16c1(short scale) : mScale(scale) {}
    void sample(unsigned char** src, int src_pos, unsigned char** dst, int dst_pos, int frames) override;
    short mScale;
};

class audio_scaler_s16c2 : public audio_sampler {
public:
    explicit audio_scaler_s16c2(short scale) : mScale(scale) {}
    void sample(unsigned char** src, int src_pos, unsigned char** dst, int dst_pos, int frames) override;
    short mScale;
};

class audio_scaler_s16p2 : public audio_sampler {
public:
    audio_scaler_s16p2(short scale0, short scale1) : mScale0(scale0), mScale1(scale1) {}
    void sample(unsigned char** src, int src_pos, unsigned char** dst, int dst_pos, int frames) override;
    short mScale0;
    short mScale1;
};

}  // namespace ZzUtils
