#include "boardsim/board_fitting.h"

#include <vector>

#include "board_support/framework/edid_ports.h"
#include "boardsim/edid_image.h"
#include "boardsim/maintenance_models.h"
#include "boardsim/sim_root.h"

namespace boardsim {

bool lay_out_root(const std::string& dir, const std::string& board_info) {
    return write_file(dir + "/etc/board_info", board_info) && write_file(dir + "/var/run/.keep", "") &&
           write_file(dir + "/dev/.keep", "");
}

int fit_board(const std::string& dir, const std::string& board_info, uint32_t board) {
    if (!lay_out_root(dir, board_info)) return -1;
    const edid_ports::PortLines* ports = edid_ports::lines_of(board);
    int count = ports ? ports->count : 0;
    for (int port = 0; port < count; ++port) {
        std::vector<uint8_t> edid = plausible_edid((unsigned)port);
        std::string file = dir + "/sim/" + edid_eeprom_file((unsigned)ports->groups[port], (unsigned)ports->pins[port]);
        if (!write_file(file, std::string(edid.begin(), edid.end()))) return -1;
    }
    return count;
}

}  // namespace boardsim
