#include "boardsim/maintenance_backdoor.h"

namespace boardsim {

// An application image as the update files carry one: bytes 14 to 43 zero.
std::vector<uint8_t> factory_mcu_image() {
    const size_t kLength = 11370;
    std::vector<uint8_t> image(kLength);
    for (size_t i = 0; i < kLength; ++i) image[i] = (i >= 14 && i < 44) ? 0 : (uint8_t)(i * 13 + 5);
    return image;
}

}  // namespace boardsim
