#include "boardsim/device_nodes.h"

namespace boardsim {

const DeviceNodeEntry kDeviceNodes[] = {
    {nullptr, nullptr},
};

}  // namespace boardsim
