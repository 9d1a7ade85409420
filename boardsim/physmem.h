// Physical memory of the simulated SoC: pages are files under the root
// (sim/phys/XXXXXXXX), mapped shared so that every process sees one memory,
// and register accesses are routed to the model that claims the address.
#pragma once
#include <cstdint>

namespace boardsim {

int physmem_open(const char* device, int flags);
void* physmem_map(int fd, uint32_t base, uint32_t length);
int physmem_unmap(void* addr, uint32_t length);

uint32_t reg_read(const volatile void* p);
void reg_write(volatile void* p, uint32_t value);

// A page's memory mapped outside every window (no models, no faults), for
// the backdoor; give it back with munmap(p, 4096).
volatile uint32_t* page_view(uint32_t base);

}  // namespace boardsim
