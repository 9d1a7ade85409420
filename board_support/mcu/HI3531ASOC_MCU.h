// The board's I2C bus, driven from user space through the first I2C
// controller of the SoC (registers mapped from the physical-memory device,
// polled, no interrupt), and the MCU devices on it. Devices are named in the
// 8-bit form (7-bit address shifted left by one): 0x64 the MCU register file,
// 0x66 its command channel, 0x62 the OLED controller, 0x6C the MCU boot
// loader, 0x60 the boot loader's busy byte.
#pragma once
#include <vector>

class HI3531ASOC_MCU {
public:
    HI3531ASOC_MCU();
    virtual ~HI3531ASOC_MCU();

    // Maps the controller, starts it and reads the MCU versions; always true.
    bool Create();
    // Gives back the register mappings and closes the kernel I2C device.
    void Destroy();

    // Controller registers, by byte offset from the controller's base.
    void* AddPtrCache(int offset);
    void writel(int value, int offset);
    unsigned int readl(int offset);

    // Controller waits: 0 when the condition came, -1 on time-out or abort.
    void hi_i2c_abortprocess();
    int hi_i2c_wait_idle();
    int hi_i2c_wait_txfifo_notfull();
    int hi_i2c_wait_rxfifo_notempty();
    // 0 once the controller is idle, 1 when it stayed busy.
    int WaitUntilI2cIdle();

    // One raw transfer to the device addr (8-bit form); a read moves at most 16 bytes.
    bool hi_i2c_write_bytes(unsigned char addr, unsigned char* buf, unsigned int n);
    bool hi_i2c_read_bytes(unsigned char addr, unsigned char* buf, unsigned int n);
    bool i2c_write_bytes(unsigned char addr, unsigned char* buf, unsigned int n);
    bool i2c_read_bytes(unsigned char addr, unsigned char* buf, unsigned int n);

    // Consecutive byte registers of a device, from offset (wrapping at 256).
    bool Write(int dev, int offset, unsigned char* buf, int len);
    bool Read(int dev, int offset, unsigned char* buf, int len);
    bool mcu_write(int dev, int offset, unsigned char* buf, int len);
    bool mcu_read(int dev, int offset, unsigned char* buf, int len);
    bool WriteFD(int dev, int offset, unsigned char* buf, int len);
    bool ReadFD(int dev, int offset, unsigned char* buf, int len);

    // One transaction through the command channel's tunnel to the device sub
    // (7-bit address; 0x55 is the MCU itself), with delay_ms of turnaround.
    bool i2c_access(unsigned char sub, unsigned int wlen, unsigned char* w, unsigned int rlen, unsigned char* r,
                    int delay_ms);
    // One boot-loader transaction at 0x6C (sub is not used).
    bool i2c_access_LDROM(unsigned char sub, unsigned int wlen, unsigned char* w, unsigned int rlen,
                          unsigned char* r);
    int WaitI2CReady_LDROM(int n);
    // 0 when the boot loader gave its idle answer, 1 when it did not.
    int CheckLD_ROM_Idle();
    void GetMCUROMVersion();
    bool GPIOOutput(unsigned int port, unsigned int pin, unsigned int value);

    unsigned char mUseKernelI2C;          // 1: register-file access through "/dev/i2c-0"
    unsigned char mAPROMVersion[3];       // application firmware version; 0.0.0 when none answered
    unsigned char mAPROMVersionExtra[3];  // further bytes of the version reply
    unsigned char mLDROMVersion;          // boot loader version
    int mFd;                              // "/dev/i2c-0", or -1
    std::vector<void*> mRegs;             // mapped controller registers by offset; null when not mapped
    unsigned char mTxBuf[64];             // the boot loader's idle query
    unsigned char mRxBuf[64];

private:
    void* Register(int offset) const;
    void StartController();
    void DrainRxFifo();
    bool Aborted(const char* status_name, bool with_cause);
    bool SelectDevice(int dev);
};
