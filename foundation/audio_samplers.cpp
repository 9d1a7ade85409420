/*
 * Turns frame positions and counts into 16-bit sample offsets and scales each plane through
 * audio_scale_16s.
 */
#include "audio.h"

namespace ZzUtils {

namespace {

void scale_plane(unsigned char* src, int src_pos, unsigned char* dst, int dst_pos, int samples, short scale) {
    // The casts come before the offsets, so positions step by samples, not bytes.
    audio_scale_16s((short*)src + src_pos, (short*)dst + dst_pos, samples, scale);
}

}  // namespace

void audio_scaler_s16c1::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    scale_plane(src[0], sp, dst[0], dp, frames, mScale);
}
void audio_scaler_s16c2::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    // Two interleaved samples a frame: frame 10 starts at sample 20.
    scale_plane(src[0], 2 * sp, dst[0], 2 * dp, 2 * frames, mScale);
}
void audio_scaler_s16p2::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    scale_plane(src[0], sp, dst[0], dp, frames, mScale0);
    scale_plane(src[1], sp, dst[1], dp, frames, mScale1);
}

}  // namespace ZzUtils
