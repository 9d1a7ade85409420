/*
 * Fills 32-bit words and image planes, and cuts a frame into tiles. The functions share no state
 * and write straight into what the caller passes; an empty or negative extent writes nothing.
 */
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "media_utils.h"

#define ZZ_LOG_TAG "ZzUtils"
#include "log_printers.h"

namespace ZzUtils {

void Fill_U32(uint32_t* dst, int count, uint32_t value) {
    for (int i = 0; i < count; ++i) dst[i] = value;
}

void Set_8u_P4R(uint8_t** planes, int* steps, int width, int height, uint8_t* values) {
    // A negative width would turn into a huge size_t in memset.
    if (width <= 0) return;
    for (int p = 0; p < 4; ++p)
        for (int y = 0; y < height; ++y) memset(planes[p] + (ptrdiff_t)y * steps[p], values[p], (size_t)width);
}

void GetSlices(int width, int height, int slice_width, int slice_height, std::vector<SliceRect>& out) {
    // A slice of no size would never cover anything: the loops would not end.
    if (slice_width < 1 || slice_height < 1) {
        __log_print_error("%s(%d): unexpected value, slice %dx%d", __FUNCTION__, __LINE__, slice_width, slice_height);
        return;
    }
    // The rest counters shrink by what was actually taken, so the last tile fits the edge: width
    // 100 with slices of 40 gives 40, 40 and 20. Tiles are added after whatever out already holds.
    for (int y = 0, rest_h = height; rest_h > 0;) {
        int h = std::min(rest_h, slice_height);
        for (int x = 0, rest_w = width; rest_w > 0;) {
            int w = std::min(rest_w, slice_width);
            out.push_back(SliceRect{x, y, x + w, y + h});
            x += w;
            rest_w -= w;
        }
        y += h;
        rest_h -= h;
    }
}

}  // namespace ZzUtils
