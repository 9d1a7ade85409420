// simroot DIR BOARD [SUBBOARD]: makes a simulated root for a board line and
// an optional sub-board line, fitted as that board leaves the factory: the
// board's EDID memories, each with a plausible EDID of its own. DIR must not
// exist yet, or be empty (an existing root is never altered).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TARNBoardInfo.h"
#include "boardsim/backdoor.h"
#include "boardsim/edid_image.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/sim_root.h"
#include "edid_commands.h"

extern int TARN_LOG_LEVEL;

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: %s DIR BOARD [SUBBOARD]\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    std::error_code ec;
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec)) {
        fprintf(stderr, "%s: %s exists already; it is left as it is\n", argv[0], dir.c_str());
        return 1;
    }
    if (dir.size() + sizeof "/var/rigman_mq" > 108) {
        fprintf(stderr, "%s: %s is too long for the daemon's socket path\n", argv[0], dir.c_str());
        return 1;
    }
    setenv("RIGMAN_SIM_ROOT", dir.c_str(), 1);
    boardsim::reload_root();
    std::string lines = std::string(argv[2]) + "\n" + (argc == 4 ? std::string(argv[3]) + "\n" : "");
    bool made = boardsim::write_file(dir + "/etc/board_info", lines) && boardsim::write_file(dir + "/var/run/.keep", "") &&
                boardsim::write_file(dir + "/dev/.keep", "");
    if (!made) {
        fprintf(stderr, "%s: cannot make %s\n", argv[0], dir.c_str());
        return 1;
    }
    TARN_LOG_LEVEL = 9;  // quiet
    __tarn_boardinfo__::_init_();
    int groups[4], pins[4], address = 0, count = 0;
    if (__rigman_detail__::get_hdmi_edid_port_info(groups, pins, address, count))
        for (int port = 0; port < count; ++port)
            boardsim::seed_edid((unsigned)groups[port], (unsigned)pins[port], boardsim::plausible_edid((unsigned)port));
    printf("%s: board 0x%08X, %d EDID memories\n", dir.c_str(), TARN_BOARD_TYPE, count);
    return 0;
}
