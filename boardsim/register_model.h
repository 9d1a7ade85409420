// A block of SoC registers that behaves like hardware rather than memory.
// Accesses that no model claims are plain memory of the page.
#pragma once
#include <cstdint>

namespace boardsim {

class RegisterModel {
public:
    virtual ~RegisterModel() = default;
    // cell is the word's plain memory (shared by every process of the root);
    // a model may keep register state there.
    virtual uint32_t read(uint32_t phys, volatile uint32_t* cell) { return (void)phys, *cell; }
    virtual void write(uint32_t phys, uint32_t value, volatile uint32_t* cell) { (void)phys, *cell = value; }
    // The word's value when its page first comes into being.
    virtual uint32_t reset_value(uint32_t phys) { return (void)phys, 0; }
};

// The model that claims a physical address, or nullptr.
RegisterModel* model_at(uint32_t phys);

}  // namespace boardsim
