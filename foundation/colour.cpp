/*
 * Converts colours between component arrays and packed words. The packed converters split a word
 * into R, G, B in a local array, run the matching array converter on it and pack the result with
 * element 0 in the lowest byte. rgb_p packs the other way round, element 0 highest, which is the
 * order split reads.
 */
#include "media_utils.h"

namespace ZzUtils {

int clamp_255(int x) {
    if (x < 0) return 0;
    if (x >= 255) return 255;
    return x;
}

void rgb_yuv_p(int* rgb, int* yuv) {
    double r = rgb[0] / 255.0;
    double g = rgb[1] / 255.0;
    double b = rgb[2] / 255.0;
    // Full red (255, 0, 0) gives y 0.299, u 0.331 and v 1.0, stored as 76, 84 and 255; rgb_yuv
    // packs that as 0xFF544C. The 0.5 added to u and v puts grey at mid-range.
    double y = 0.299 * r + 0.587 * g + 0.114 * b;
    double u = -0.169 * r - 0.331 * g + 0.5 * b + 0.5;
    double v = 0.5 * r - 0.419 * g - 0.081 * b + 0.5;
    // Truncation, not rounding: white comes out as Y 254.
    yuv[0] = clamp_255((int)(y * 255.0));
    yuv[1] = clamp_255((int)(u * 255.0));
    yuv[2] = clamp_255((int)(v * 255.0));
}

static void split(unsigned int packed, int* c) {
    c[0] = (int)((packed >> 16) & 0xFF);
    c[1] = (int)((packed >> 8) & 0xFF);
    c[2] = (int)(packed & 0xFF);
}

unsigned int rgb_yuv(unsigned int packed) {
    int rgb[3], yuv[3];
    split(packed, rgb);
    rgb_yuv_p(rgb, yuv);
    return (unsigned int)yuv[2] << 16 | (unsigned int)yuv[1] << 8 | (unsigned int)yuv[0];
}

void rgb_gbr_p(int* in, int* out) {
    // in and out must be different arrays, because in[0] is read after out[0] is written.
    out[0] = in[1];
    out[1] = in[2];
    out[2] = in[0];
}

unsigned int rgb_gbr(unsigned int packed) {
    int rgb[3], gbr[3];
    split(packed, rgb);
    rgb_gbr_p(rgb, gbr);
    return (unsigned int)gbr[2] << 16 | (unsigned int)gbr[1] << 8 | (unsigned int)gbr[0];
}

unsigned int rgb_p(int* c) { return (unsigned int)c[0] << 16 | (unsigned int)c[1] << 8 | (unsigned int)c[2]; }

}  // namespace ZzUtils
