/*
 * Lets a test play the cameras and look into the decoders. Detected modes and loss flags go
 * through the two text files that the model reads back, while registers and the last set mode are
 * reached directly in the decoder state that the processes share.
 */
#include "boardsim/tp2823_backdoor.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/sim_root.h"
#include "boardsim/tp2823_model.h"

namespace boardsim {

namespace {

// Written aside and renamed into place: a reader never sees half a file,
// and always sees a new one.
void replace_file(const char* rel, const std::string& text) {
    const std::string path = state_path(rel);
    const std::string scratch = path + ".new";
    write_file(scratch, text);
    rename(scratch.c_str(), path.c_str());
}

}  // namespace

void set_tp2823_input(int chip, int channel, uint8_t mode, bool lost) {
    // A copy of the current tables, so that rewriting both files changes this one channel and
    // leaves the other fifteen as they were.
    Tp2823Signals signals = tp2823_signals();
    signals.mode[chip][channel] = mode;
    signals.lost[chip][channel] = lost ? 1 : 0;
    replace_file(kTp2823ModeFile, tp2823_table_text(signals.mode));
    replace_file(kTp2823LossFile, tp2823_table_text(signals.lost));
}

uint8_t tp2823_register(int chip, int channel, int reg) { return tp2823_decoders().registers[chip][channel][reg]; }

void seed_tp2823_register(int chip, int channel, int reg, uint8_t value) {
    tp2823_decoders().registers[chip][channel][reg] = value;
}

uint8_t tp2823_set_mode(int chip, int channel) { return tp2823_decoders().set_mode[chip][channel]; }

uint32_t tp2823_set_count(int chip, int channel) { return tp2823_decoders().set_count[chip][channel]; }

// The error travels as the fault's text; open_tp2823_node turns it back into a number.
void set_tp2823_missing(bool missing, int error) {
    if (missing)
        set_fault(kTp2823OpenFails, std::to_string(error));
    else
        clear_fault(kTp2823OpenFails);
}

}  // namespace boardsim
