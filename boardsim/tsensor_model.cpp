// The SoC temperature sensor: control word at 0x120E0110, result code in the
// low byte of 0x120E0114 (seeded by tests through the backdoor).
#include "boardsim/soc_models.h"
#include "boardsim/trace.h"

namespace boardsim {

namespace {

const uint32_t kResult = 0x120E0114;
const uint32_t kRoomTemperatureCode = 128;  // reads as 50 degrees

class TSensor : public RegisterModel {
public:
    void write(uint32_t phys, uint32_t value, volatile uint32_t* cell) override {
        trace("reg w 0x%08X 0x%08X", phys, value);
        *cell = value;
    }
    uint32_t reset_value(uint32_t phys) override { return phys == kResult ? kRoomTemperatureCode : 0; }
};

}  // namespace

RegisterModel& tsensor_model() {
    static TSensor model;
    return model;
}

}  // namespace boardsim
