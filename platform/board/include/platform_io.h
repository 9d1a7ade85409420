#pragma once
// Board build: registers are plain volatile accesses.
namespace platform {
inline uint32_t read32(const volatile void* p) { return *(const volatile uint32_t*)p; }
inline void write32(volatile void* p, uint32_t value) { *(volatile uint32_t*)p = value; }
}  // namespace platform
