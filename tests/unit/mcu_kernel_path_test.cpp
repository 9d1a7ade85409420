// The MCU driver's kernel path: register-file access through "/dev/i2c-0",
// and the version read that borrows the controller from the kernel driver.
#include "boardsim/backdoor.h"
#include "mcu_test.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// The tests add register offsets to this base to poke and peek the simulated controller directly,
// without the driver in between.
const uint32_t kController = 0x120C0000;
// What one Write or Read on 0x64 sends to the device before its first byte: the forced slave
// address, then 16-bit registers and 16-bit data switched off. It appears once per call, however
// many registers follow.
const Lines kSelect64 = {"ioctl /dev/i2c-0 0x706 0x64", "ioctl /dev/i2c-0 0x709 0x0", "ioctl /dev/i2c-0 0x70A 0x0"};

class McuKernelPath : public McuTest {
protected:
    void SetUp() override {
        McuTest::SetUp();
        // Set before any Create or transfer, because the flag decides which path the driver takes.
        mcu_.mUseKernelI2C = 1;
    }
};

TEST_F(McuKernelPath, CreateLendsTheControllerAndOpensTheDevice) {
    const struct {
        uint32_t offset, value;
    } saved[] = {{0x38, 7}, {0x3C, 9}, {0x04, 0x21}};
    // Start-up without the kernel path leaves 15 in 0x38 and 0x3C, so the values put here must
    // differ from 15, or a missing restore would go unseen.
    for (const auto& r : saved) boardsim::phys_poke(kController + r.offset, r.value);
    Lines lines = logged([&] { EXPECT_TRUE(mcu_.Create()); });
    EXPECT_EQ("[HI3531ASOC_MCU]: MCU Version: 24.3.15 (21)", lines.back());
    for (const auto& r : saved) EXPECT_EQ(r.value, boardsim::phys_peek(kController + r.offset)) << r.offset;
    EXPECT_EQ(1u, boardsim::phys_peek(kController + 0x6C));
    EXPECT_NE(-1, mcu_.mFd);
    logged([&] { mcu_.Destroy(); });
    EXPECT_EQ(-1, mcu_.mFd);
}

TEST_F(McuKernelPath, WriteSendsOneRecordPerRegister) {
    Bytes data = {1, 2, 3};
    // The register number is one byte, so three bytes from 254 go to 254, 255 and then 0. Each
    // record carries its own number, and no sleeps are expected between them.
    EXPECT_TRUE(mcu_.Write(0x64, 254, data.data(), 3));
    Lines expected = kSelect64;
    expected.insert(expected.end(), {"i2c w 0x64 FE 01", "i2c w 0x64 FF 02", "i2c w 0x64 00 03"});
    EXPECT_EQ(expected, boardsim::trace_lines());
    EXPECT_EQ((Bytes{1, 2}), boardsim::mcu_register_bytes(254, 2));
    EXPECT_EQ(Bytes{3}, boardsim::mcu_register_bytes(0, 1));
}

TEST_F(McuKernelPath, ReadAsksForOneRegisterAtATime) {
    boardsim::seed_mcu_registers(255, {0xA5, 0x5A});
    Bytes buf(2);
    // Each byte costs a write of its register number and a one-byte read; after 255 the number
    // wraps to 0.
    EXPECT_TRUE(mcu_.Read(0x64, 255, buf.data(), 2));
    EXPECT_EQ((Bytes{0xA5, 0x5A}), buf);
    Lines expected = kSelect64;
    expected.insert(expected.end(), {"i2c w 0x64 FF", "i2c r 0x64 A5", "i2c w 0x64 00", "i2c r 0x64 5A"});
    EXPECT_EQ(expected, boardsim::trace_lines());
}

TEST_F(McuKernelPath, FailedSelectClosesTheDevice) {
    const struct {
        unsigned long request;
        const char* message;
    } cases[] = {
        {0x706, "DEBUG[HI3531ASOC_MCU]: board_support/MERO_MCU(N): I2C_SLAVE_FORCE(0x64) failed, err=-1"},
        {0x709, "DEBUG[HI3531ASOC_MCU]: board_support/MERO_MCU(N): I2C_16BIT_REG failed, err=-1"},
        {0x70A, "DEBUG[HI3531ASOC_MCU]: board_support/MERO_MCU(N): I2C_16BIT_DATA failed, err=-1"},
    };
    Bytes buf(1);
    for (const auto& c : cases) {
        // This replaces the list of failing requests. If it added to it, 0x706 would fail in every
        // round and its message would hide the later ones.
        boardsim::set_i2c_dev_ioctl_fails({c.request});
        Lines lines = logged([&] { EXPECT_FALSE(mcu_.Write(0x64, 0, buf.data(), 1)); });
        EXPECT_EQ(Lines{c.message}, any_line(lines));
        // A half-configured descriptor must not be reused, so the failed access resets it to -1,
        // which makes the next access open the device and repeat all three selects.
        EXPECT_EQ(-1, mcu_.mFd);
    }
    // The next access opens it again.
    boardsim::set_i2c_dev_ioctl_fails({});
    EXPECT_TRUE(mcu_.Read(0x64, 0, buf.data(), 1));
    EXPECT_NE(-1, mcu_.mFd);
}

TEST_F(McuKernelPath, RefusedTransferFailsTheBlock) {
    // Without a count the refusal stays in force, so it hits both calls. Each asks for two bytes
    // but reports once: the block ends at the first failure.
    boardsim::set_i2c_nak(0x64);
    Bytes buf(2);
    Lines lines = logged([&] {
        EXPECT_FALSE(mcu_.Write(0x64, 0, buf.data(), 2));
        EXPECT_FALSE(mcu_.Read(0x64, 0, buf.data(), 2));
    });
    EXPECT_EQ((Lines{"DEBUG[HI3531ASOC_MCU]: board_support/MERO_MCU(N): write failed, err=-1",
                     "DEBUG[HI3531ASOC_MCU]: board_support/MERO_MCU(N): read failed, err=-1"}),
              any_line(lines));
}

}  // namespace
