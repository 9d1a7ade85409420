// pinpoke: reads or drives one pin of one SoC GPIO group.
//   pinpoke group pin value   makes the pin an output and writes the value
//   pinpoke group pin         makes the pin an input and prints its level
#include <climits>
#include <cstdlib>

#include "Pinpoke.h"
#include "ZzLog.h"
#include "platform.h"

#define ZZ_LOG_TAG "pinpoke"
#include "log_printers.h"

static void Usage() { __log_print_info("Usage: group pin value | group pin"); }

// What each argument may be, in command-line order. A group past the SoC's
// would reach another block of the SoC or memory, a pin past 7 the group's
// direction and interrupt registers.
static const struct {
    const char* name;
    long long first, last;
} kArguments[] = {
    {"group", 0, Pinpoke::kGroups - 1},
    {"pin", 0, 7},
    {"value", INT_MIN, INT_MAX},
};

// Whether text is a whole decimal number: an optional sign, then digits and
// nothing else. Read as atoi would, a typo ("0x10", "3rd", "") drives a pin
// nobody asked for.
static bool is_decimal(const char* text) {
    if (*text == '+' || *text == '-') ++text;
    if (*text == '\0') return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// A decimal number within first to last. Read wider than an int, so that a
// number past an int's range, which atoi would wrap into any range, is out
// of range too.
static bool in_range(const char* text, long long first, long long last, int* number) {
    const long long wide = strtoll(text, nullptr, 10);  // past its own range: its limit, past any int's too
    if (wide < first || wide > last) return false;
    *number = (int)wide;
    return true;
}

static int Main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        Usage();
        return 1;
    }
    // All of them refused before any register is touched.
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < argc - 1; ++i) {
        const char* text = argv[i + 1];
        if (!is_decimal(text)) {
            __log_print_error("%s(%d): %s \"%s\" is not a decimal number", __FUNCTION__, __LINE__, kArguments[i].name,
                              text);
            return 1;
        }
        if (!in_range(text, kArguments[i].first, kArguments[i].last, &numbers[i])) {
            __log_print_error("%s(%d): %s %s out of range %lld to %lld", __FUNCTION__, __LINE__, kArguments[i].name,
                              text, kArguments[i].first, kArguments[i].last);
            return 1;
        }
    }
    // Refused before anything opens, or makes, a file of the system.
    if (!platform::paths_fit()) return 1;
    const int group = numbers[0];
    const int pin = numbers[1];

    Pinpoke gpio;
    gpio.mMask = 1u << pin;
    gpio.mGroup = (uint32_t)group;
    __log_print_info("Group, Pin = %d, %d(0x%X)", group, pin, gpio.mMask);
    // A failed Create is logged by the class; the steps below then report
    // the missing mappings and do nothing.
    gpio.Create();
    if (argc == 4) {
        gpio.SetOutput();
        unsigned value = (unsigned)numbers[2];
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
