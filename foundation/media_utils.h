// Small media helpers of the foundation: colour conversion of packed RGB
// values, string tests, FourCC printing, filling of words and image planes,
// tiling of a frame into slices, and thin device-access wrappers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One tile of a frame; right and bottom are exclusive.
struct SliceRect {
    int left;
    int top;
    int right;
    int bottom;
};

namespace ZzUtils {

// Colour. Packed values are 0x00RRGGBB; component arrays are R, G, B.
void rgb_yuv_p(int* rgb, int* yuv);     // Y, U, V out
unsigned int rgb_yuv(unsigned int rgb);  // V << 16 | U << 8 | Y
void rgb_gbr_p(int* in, int* out);       // out = {in[1], in[2], in[0]}
unsigned int rgb_gbr(unsigned int rgb);  // 0x00RRGGBB becomes 0x00RRBBGG
unsigned int rgb_p(int* c);              // c[0] << 16 | c[1] << 8 | c[2]
int clamp_255(int x);

// Strings: a case-sensitive prefix test and a case-insensitive search (an
// empty text matches nothing, not even an empty pattern).
bool StartsWith(const char* text, const char* prefix);
bool strstri(const char* text, const char* pattern);

// FourCC: alphanumerics print as themselves, anything else as '#';
// FourCCToStr gives "YV12(0x32315659)", lowest byte first.
char FourCCChar(unsigned int c);
void FourCCToStr(unsigned int fourcc, std::string& out);

// Memory and planes.
void Fill_U32(uint32_t* dst, int count, uint32_t value);
// For planes 0 to 3 in turn: height rows of width bytes, steps[p] bytes
// apart (negative steps run upwards), set to values[p].
void Set_8u_P4R(uint8_t** planes, int* steps, int width, int height, uint8_t* values);
// Appends the tiles covering a width x height frame, row by row; the last
// tile of a row or column takes the remainder. Slice sizes must be >= 1.
void GetSlices(int width, int height, int slice_width, int slice_height, std::vector<SliceRect>& out);

// Devices. memory_map maps *size bytes of physical memory from the page that
// holds the address; *base gets the mapping (give it back with *size), the
// result is the address itself, 0 on failure.
void* memory_map(int phys, unsigned int* size, void** base);
void enable_irq(int fd, bool enable);  // writes the int 1 or 0 to fd
void begin_cpu_access(int, int);
void end_cpu_access(int, int);

}  // namespace ZzUtils
