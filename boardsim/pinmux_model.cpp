// The SoC's pin-multiplexing registers: each keeps the function last chosen
// for its pin, and every choice is traced.
#include "boardsim/soc_models.h"
#include "boardsim/trace.h"

namespace boardsim {

namespace {

class PinMux : public RegisterModel {
public:
    void write(uint32_t phys, uint32_t value, volatile uint32_t* cell) override {
        *cell = value;
        trace("pinmux w 0x%08X 0x%X", phys, value);
    }
};

}  // namespace

RegisterModel& pinmux_model() {
    static PinMux model;
    return model;
}

}  // namespace boardsim
