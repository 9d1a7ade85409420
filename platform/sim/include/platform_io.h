#pragma once
// Host build: register accesses go to the simulated board's device models.
namespace platform {
uint32_t read32(const volatile void* p);
void write32(volatile void* p, uint32_t value);
}  // namespace platform
