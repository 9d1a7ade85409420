/*
 * Binds each simulated system path to its factory; the null path in the last entry stops
 * dev_open's scan.
 */
#include "boardsim/device_nodes.h"

#include "boardsim/i2c_dev_node.h"
#include "boardsim/tp2823_model.h"
#include "boardsim/tarn_driver_model.h"

namespace boardsim {

const DeviceNodeEntry kDeviceNodes[] = {
    {"/dev/i2c-0", open_i2c_dev_node},
    {"/dev/tp2823dev", open_tp2823_node},
    {"/dev/tarn", open_tarn_node},
    {nullptr, nullptr},
};

}  // namespace boardsim
