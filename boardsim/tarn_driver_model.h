// "/dev/tarn": the DMA-buffer driver. ALLOC hands out a buffer of whole pages
// as a descriptor of its own, INFO reports the buffer's address word,
// PREPARE chooses the buffer that the next mmap of the device maps. Every
// request, mapping and release is traced. Faults live in this process's
// memory (the buffers do too), set through the functions below.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "boardsim/devices.h"

namespace boardsim {

std::unique_ptr<DeviceNode> open_tarn_node();

// A step that fails with the given errno until cleared (0 clears one step).
enum class TarnStep { open, alloc, info, prepare, map, unmap, count };
void set_tarn_fault(TarnStep step, int error);
void clear_tarn_faults();

// The buffers alive: still open, or mapped.
struct TarnBuffer {
    int fd;
    uint32_t length;
    uint8_t direction;
    uint32_t address;
    bool open;
    int mappings;
};
std::vector<TarnBuffer> tarn_buffers();

// The address word of the first buffer handed out; later ones follow it.
const uint32_t kTarnFirstAddress = 0x90000000;
// The largest buffer the driver hands out.
const uint32_t kTarnLargestBuffer = 64u << 20;

}  // namespace boardsim
