#pragma once
#include <cstdint>

namespace ZzUtils {

// Environment settings; an unset or unparsable value gives the default.
int GetEnvIntValue(const char* name, int def);
bool GetEnvFlag(const char* name, bool def);
// A set value as atoi reads it (decimal with an optional sign; text that does
// not start with a number gives 0); unset: the default.
int GetEnvDecimal(const char* name, int def);

// Unsigned parsing: "0x"/"0X" prefix for hexadecimal, else decimal. On
// failure *value holds what was accumulated before the offending character.
bool StrToNumber(const char* text, unsigned int* value);
bool atoul(const char* text, unsigned int* value);
bool atoulx(const char* text, unsigned int* value);

// Arms a timerfd to fire once, us microseconds from now (0 disarms it).
void SetNextTimer(int fd, long long us);

// One 32-bit register access at a physical address.
bool writel(int phys, unsigned int value);
unsigned int readl(int phys);

// Maps the first length bytes of a file, shared; 0 on failure.
void* mmapfile(const char* path, uint32_t length);
void* mmapfile_r(const char* path, uint32_t length);

}  // namespace ZzUtils
