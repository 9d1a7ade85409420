// The table of simulated device nodes, one factory per system path.
#pragma once
#include "boardsim/devices.h"

namespace boardsim {

struct DeviceNodeEntry {
    const char* system_path;
    std::unique_ptr<DeviceNode> (*open)();  // null (errno set) when the node does not open
};

// Ends with an entry whose path is null.
extern const DeviceNodeEntry kDeviceNodes[];

}  // namespace boardsim
