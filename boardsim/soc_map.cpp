// The SoC's address map: which register blocks are modelled.
#include "boardsim/gpio_layout.h"
#include "boardsim/register_model.h"
#include "boardsim/soc_models.h"

namespace boardsim {

namespace {

struct ModelRange {
    uint32_t lo;  // first byte claimed
    uint32_t hi;  // one past the last
    RegisterModel& (*model)();
};

const ModelRange kSocMap[] = {
    {0x120C0000, 0x120C1000, i2c_controller_model},
    {0x120E0110, 0x120E0118, tsensor_model},
    {0x120F0000, 0x120F1000, pinmux_model},
    {gpio::kBank0, gpio::bank(gpio::kGroups), gpio_model},
};

}  // namespace

RegisterModel* model_at(uint32_t phys) {
    for (const ModelRange& r : kSocMap)
        if (r.lo <= phys && phys < r.hi) return &r.model();
    return nullptr;
}

}  // namespace boardsim
