// Fixture of the daemon-side tests that work through the program's one MCU
// object: a fresh simulated board whose sleeps are recorded but not slept,
// the board identified from it, and the MCU started on demand.
#pragma once
#include <cstdlib>

#include "TARNBoardInfo.h"
#include "boardsim/mcu_backdoor.h"
#include "s_mcu.h"
#include "sim_test.h"

class SMcuTest : public SimTest {
protected:
    void SetUp() override {
        setenv("RIGMAN_SIM_TIME_SCALE", "0", 1);
        SimTest::SetUp();
        logged([] { __tarn_boardinfo__::_init_(); });
    }
    void TearDown() override {
        logged([] { __rigman_detail__::s_mcu.Destroy(); });
        TARN_BOARD_TYPE = 0;
        SimTest::TearDown();
    }
    // The daemon's start of the MCU, with its log and traffic put aside.
    void start_mcu() {
        __rigman_detail__::s_mcu.mUseKernelI2C = 0;
        logged([] { __rigman_detail__::s_mcu.Create(); });
        boardsim::clear_trace();
    }
    // Takes a device's faults away and lets the driver drain what a short
    // read left in the controller's receive FIFO (a read does that; a write
    // would wait in vain for the FIFO to empty), with the traffic put aside.
    void clear_fault(uint8_t dev) {
        boardsim::clear_i2c_faults(dev);
        logged([] {
            uint8_t b;
            __rigman_detail__::s_mcu.i2c_read_bytes(0x64, &b, 1);
        });
        boardsim::clear_trace();
    }
};
