// One line per simulated hardware event (bus transfer, register write, ioctl,
// sleep) appended to the root's trace file, so tests can assert exact traffic.
#pragma once

namespace boardsim {

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace boardsim
