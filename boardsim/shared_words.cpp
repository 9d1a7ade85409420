/*
 * Maps the root's shared counters once and hands out that mapping.
 */
#include "boardsim/shared_words.h"

#include "boardsim/sim_root.h"

namespace boardsim {

SharedWords* shared_words() {
    static StateMap<SharedWords> words("words");
    return words.get();
}

}  // namespace boardsim
