// The simulated root: a directory that stands for the board's file system and
// holds the simulated hardware's state, so that several processes (a daemon, its
// clients, a test) see one board.
#pragma once
#include <cstdint>
#include <cstddef>
#include <sys/types.h>
#include <string>

namespace boardsim {

// RIGMAN_SIM_ROOT when set, else the build's default; created with a default
// board on first use (an existing root is never altered).
const std::string& root();

// The directory root() stands for, without making it.
std::string root_name();

// Forgets the cached root and every cached mapping of state files, so that the
// next use reads RIGMAN_SIM_ROOT again.
void reload_root();

// Changes at each reload_root(): whatever a process keeps of the root (a
// mapping, a descriptor, a file's contents) is valid while it stays the same.
unsigned root_epoch();

// A system path ("/etc/board_info") under the simulated root.
std::string host_path(const char* system_path);

// The one rule by which every program takes or refuses a simulated root,
// asked before anything opens or makes a file there, so that a root refused
// is never made. name (RIGMAN_SIM_ROOT, or the directory simroot is given)
// stands for the directory without its trailing slashes (in *dir, when
// given). The daemon's socket, "/var/rigman_mq" under it, must fit a socket
// address whole: cut short, its path could be another root's socket. False
// when refused, with "<prog>: <dir> is too long for the daemon's socket path"
// on standard error (<dir> with its control bytes as \xNN); an empty name,
// whose files would be the host's own, is refused too ("<prog>: a root needs
// a name"), and so is the host's root ("<prog>: <dir> is the host's own
// root").
bool root_fits(const char* prog, const std::string& name, std::string* dir = nullptr);

// Whether name stands for the host's root directory: made absolute against
// the working directory and cleaned of ".", ".." and repeated slashes it is
// "/", or it is the directory "/" itself (through a symbolic link too).
bool is_host_root(const std::string& name);

// A state file of the simulated hardware (relative to the root).
std::string state_path(const std::string& rel);

// A state file opened for reading and writing (close-on-exec), created
// zero-filled and grown to at least size bytes; -1 when it cannot be. `file`,
// when given, receives its inode number.
int open_state(const std::string& rel, size_t size, ino_t* file = nullptr);

// Shared read/write mapping of a state file, created zero-filled at size bytes
// when missing. Mappings are cached per process until reload_root().
void* map_state(const std::string& rel, size_t size);

// The mapping of a state file that exists (null when it does not), mapped
// again when the file was replaced.
void* map_existing_state(const std::string& rel, size_t size);

// Takes a state file away (its mapping in this process too).
void remove_state(const std::string& rel);

// A state file's mapping looked up once per root, for the models' hot paths.
template <typename T>
class StateMap {
public:
    explicit StateMap(const char* rel, size_t size = sizeof(T)) : rel_(rel), size_(size) {}
    // Null when the file cannot be mapped.
    T* get() {
        if (epoch_ != root_epoch()) {
            ptr_ = static_cast<T*>(map_state(rel_, size_));
            if (ptr_) epoch_ = root_epoch();
        }
        return ptr_;
    }

private:
    const char* rel_;
    size_t size_;
    unsigned epoch_ = 0;
    T* ptr_ = nullptr;
};

// The most that the simulated board reads of a state file it watches (the
// decoders' files, the faults): they hold a few numbers, far less than this,
// and a larger one is no state to read whole.
const size_t kStateFileMost = 64 * 1024;

// Whole-file helpers for small text state. read_file reads a regular file of
// at most `most` bytes only, and never waits in open: anything else (a larger
// file, a FIFO, a device, a directory) is false, as a missing file is, and
// leaves *out as it was. write_file makes the parent directories.
bool read_file(const std::string& path, std::string* out, size_t most = SIZE_MAX);
bool write_file(const std::string& path, const std::string& data);

}  // namespace boardsim
