// A small text file of the simulated root that a test or a person edits while
// the programs run: read again only when it changed (another file, size or
// modification time), so that asking for it costs one stat.
#pragma once
#include <string>
#include <sys/types.h>
#include <time.h>

namespace boardsim {

class ChangedFile {
public:
    // rel: relative to the root's state directory.
    explicit ChangedFile(const char* rel) : rel_(rel) {}

    // True when the file differs from the last reading (or appeared or went
    // away); its text is then in *text (empty when missing).
    bool changed(std::string* text);

private:
    const char* rel_;
    std::string path_;  // of the root it was last read in
    bool exists_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    off_t size_ = 0;
    timespec mtime_ = {0, 0};
};

}  // namespace boardsim
