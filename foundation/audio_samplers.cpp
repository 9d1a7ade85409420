#include <cstddef>
#include <cstring>

#include "audio.h"

namespace ZzUtils {

namespace {

// Copies frames x bytes of one plane; positions are in frames.
void copy_plane(unsigned char* src, int src_pos, unsigned char* dst, int dst_pos, int frames, int bytes) {
    if (frames <= 0) return;
    memcpy(dst + (ptrdiff_t)dst_pos * bytes, src + (ptrdiff_t)src_pos * bytes, (size_t)frames * bytes);
}

void scale_plane(unsigned char* src, int src_pos, unsigned char* dst, int dst_pos, int samples, short scale) {
    audio_scale_16s((short*)src + src_pos, (short*)dst + dst_pos, samples, scale);
}

}  // namespace

void audio_dup_u8c1::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    copy_plane(src[0], sp, dst[0], dp, frames, 1);
}
void audio_dup_u8c2::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    copy_plane(src[0], sp, dst[0], dp, frames, 2);
}
void audio_dup_s16c1::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    copy_plane(src[0], sp, dst[0], dp, frames, 2);
}
void audio_dup_s16c2::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    copy_plane(src[0], sp, dst[0], dp, frames, 4);
}
void audio_dup_s16p2::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    copy_plane(src[0], sp, dst[0], dp, frames, 2);
    copy_plane(src[1], sp, dst[1], dp, frames, 2);
}
void audio_dup_fltc1::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    copy_plane(src[0], sp, dst[0], dp, frames, 4);
}
void audio_dup_fltc2::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    copy_plane(src[0], sp, dst[0], dp, frames, 8);
}
void audio_dup_fltp2::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    copy_plane(src[0], sp, dst[0], dp, frames, 4);
    copy_plane(src[1], sp, dst[1], dp, frames, 4);
}

void audio_scaler_s16c1::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    scale_plane(src[0], sp, dst[0], dp, frames, mScale);
}
void audio_scaler_s16c2::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    scale_plane(src[0], 2 * sp, dst[0], 2 * dp, 2 * frames, mScale);
}
void audio_scaler_s16p2::sample(unsigned char** src, int sp, unsigned char** dst, int dp, int frames) {
    scale_plane(src[0], sp, dst[0], dp, frames, mScale0);
    scale_plane(src[1], sp, dst[1], dp, frames, mScale1);
}

}  // namespace ZzUtils
