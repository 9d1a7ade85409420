#pragma once
#include <cstdint>

extern "C" {
// Maps size bytes of physical memory at phys; shared and reference-counted
// with every other mapping of the same pages. 0 on failure.
void* memmap(uint32_t phys, uint32_t size);
// Gives back one reference of the mapping that holds address; -1 when none does.
int memunmap(void* address);
}

// One node per live mapping of the physical-memory device.
struct TMMAPNode {
    uint32_t base;
    void* addr;
    uint32_t length;
    uint32_t refs;
    TMMAPNode* next;
};

extern TMMAPNode* pTMMAPNode;
