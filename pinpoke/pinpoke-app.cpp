// pinpoke: reads or drives one pin of one SoC GPIO group.
//   pinpoke group pin value   makes the pin an output and writes the value
//   pinpoke group pin         makes the pin an input and prints its level
#include <cstdlib>

#include "Pinpoke.h"
#include "ZzLog.h"

#define ZZ_LOG_TAG "pinpoke"
#include "log_printers.h"

static const int kLastPin = 7;

static void Usage() { __log_print_info("Usage: group pin value | group pin"); }

static int Main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        Usage();
        return 1;
    }
    int pin = atoi(argv[2]);
    int group = atoi(argv[1]);
    // Refused before any register is touched: a pin past 7 would put the data
    // window on the group's direction and interrupt registers.
    if (pin < 0 || pin > kLastPin) {
        __log_print_error("%s(%d): pin %d out of range 0 to %d", __FUNCTION__, __LINE__, pin, kLastPin);
        return 1;
    }
    // A group past the SoC's would reach another block of the SoC, or memory.
    if (group < 0 || (unsigned)group >= Pinpoke::kGroups) {
        __log_print_error("%s(%d): group %d out of range 0 to %u", __FUNCTION__, __LINE__, group, Pinpoke::kGroups - 1);
        return 1;
    }

    Pinpoke gpio;
    gpio.mMask = 1u << pin;
    gpio.mGroup = (uint32_t)group;
    __log_print_info("Group, Pin = %d, %d(0x%X)", group, pin, gpio.mMask);
    // A failed Create is logged by the class; the steps below then report
    // the missing mappings and do nothing.
    gpio.Create();
    if (argc == 4) {
        gpio.SetOutput();
        unsigned value = (unsigned)atoi(argv[3]);
        __log_print_info("Output = %u", value);
        gpio.Write(value);
    } else {
        gpio.SetInput();
        __log_print_info("Input: %u", gpio.Read());
    }
    gpio.Destroy();
    return 0;
}

int main(int argc, char** argv) {
    __zz_log__::open_standard_descriptors();
    __zz_log__::_init_();
    int status = Main(argc, argv);
    __zz_log__::_uninit_();
    return status;
}
