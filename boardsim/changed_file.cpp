/*
 * Remembers the path and stat of a file from its last reading, and reads the text again only when
 * one of them differs.
 */
#include "boardsim/changed_file.h"

#include <sys/stat.h>

#include "boardsim/sim_root.h"

namespace boardsim {

bool ChangedFile::changed(std::string* text) {
    const std::string path = root() + "/sim/" + rel_;
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    // path_ starts empty, so the first call reports a change even when the file is missing.
    const bool same = path == path_ && exists == exists_ &&
                      (!exists || (st.st_dev == dev_ && st.st_ino == ino_ && st.st_size == size_ &&
                                   st.st_mtim.tv_sec == mtime_.tv_sec && st.st_mtim.tv_nsec == mtime_.tv_nsec));
    if (same) return false;
    path_ = path;
    exists_ = exists;
    if (exists) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        size_ = st.st_size;
        mtime_ = st.st_mtim;
    }
    text->clear();
    if (exists) read_file(path, text, kStateFileMost);
    return true;
}

}  // namespace boardsim
