#include "boardsim/device_nodes.h"

#include "boardsim/i2c_dev_node.h"

namespace boardsim {

const DeviceNodeEntry kDeviceNodes[] = {
    {"/dev/i2c-0", open_i2c_dev_node},
    {nullptr, nullptr},
};

}  // namespace boardsim
