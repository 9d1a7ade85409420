/*
 * Writes the files that turn a directory into a simulated board: the layout first, then the
 * devices that the board code calls for. fit_board stops with -1 at the first write that fails and
 * leaves the files written before it in place.
 */
#include "boardsim/board_fitting.h"

#include <vector>

#include "board_codes.h"
#include "board_support/framework/edid_ports.h"
#include "boardsim/edid_image.h"
#include "boardsim/maintenance_models.h"
#include "boardsim/sim_root.h"
#include "boardsim/tp2823_model.h"

namespace boardsim {

namespace {

const uint32_t kTp2823Board = boards::WREN8TVI_V10;

bool fit_tp2823_files(const std::string& dir) {
    const Tp2823Signals unplugged = tp2823_unplugged();
    return write_file(dir + "/sim/" + kTp2823ModeFile, tp2823_table_text(unplugged.mode)) &&
           write_file(dir + "/sim/" + kTp2823LossFile, tp2823_table_text(unplugged.lost));
}

}  // namespace

bool lay_out_root(const std::string& dir, const std::string& board_info) {
    return write_file(dir + "/etc/board_info", board_info) && write_file(dir + "/var/run/.keep", "") &&
           write_file(dir + "/dev/.keep", "");
}

int fit_board(const std::string& dir, const std::string& board_info, uint32_t board) {
    if (!lay_out_root(dir, board_info)) return -1;
    if (board == kTp2823Board && !fit_tp2823_files(dir)) return -1;
    const edid_ports::PortLines* ports = edid_ports::lines_of(board);
    // A board without port lines gets no EDID memories and returns 0, which is a success.
    int count = ports ? ports->count : 0;
    for (int port = 0; port < count; ++port) {
        std::vector<uint8_t> edid = plausible_edid((unsigned)port);
        // The EDID content follows the port number, but the file is named by the port's group and
        // pin.
        std::string file = dir + "/sim/" + edid_eeprom_file((unsigned)ports->groups[port], (unsigned)ports->pins[port]);
        if (!write_file(file, std::string(edid.begin(), edid.end()))) return -1;
    }
    return count;
}

}  // namespace boardsim
