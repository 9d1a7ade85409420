// A DMA buffer from the driver "/dev/tarn", or a wrapper of memory that the
// object does not own.
#pragma once
#include <cstdint>

namespace ZzUtils {

class DMABuffer {
public:
    // Only the value reaches the driver, as one byte.
    enum direction : uint8_t { dma_bidirectional = 0, dma_to_device = 1, dma_from_device = 2 };

    // Allocates size bytes (whole pages) and maps them when map is set; on
    // failure the fields keep their "none" values (logged).
    DMABuffer(int size, bool map, direction dir);
    // Wraps memory at address; releases nothing.
    DMABuffer(void* address, int address_word, unsigned int size);
    ~DMABuffer();
    DMABuffer(const DMABuffer&) = delete;
    DMABuffer& operator=(const DMABuffer&) = delete;

    static void* const kNotMapped;  // the all-ones pointer

    int mFd;              // the driver's buffer descriptor, -1 when none; owned
    uint32_t mMapLength;  // the size raised to whole pages
    void* mAddress;       // the mapping, kNotMapped when none
    uint32_t mPhysical;   // the driver's address word for the buffer
    int mSize;            // the size asked for
};

}  // namespace ZzUtils
