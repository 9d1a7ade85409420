// Files named on the client's command line by a relative path: the daemon,
// started in a directory of its own that holds namesakes, burns the files of
// the client's working directory; a path the request cannot hold once made
// absolute, or one the client cannot make absolute, never reaches it; nor
// does an empty path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "maintenance_images.h"
#include "working_directory.h"

namespace {

const unsigned kEdidPort = 0x90;
const unsigned kEdidPin = 5;  // port 1 on the WREN4HDMI boards

// A command that burns a file, the file and its namesake (other bytes of the
// same kind), and what the board then holds: the file's first `held` bytes.
struct Burn {
    const char* name;
    std::vector<std::string> (*args)(const std::string& path);
    Bytes (*file)(bool namesake);
    size_t held;
    Bytes (*board)(size_t held);
};

const Burn kBurns[] = {
    {"--mcu_burn_image", [](const std::string& p) { return std::vector<std::string>{"--mcu_burn_image", p}; },
     [](bool namesake) { return aprom_image(1000, namesake ? 0x58 : 7); }, 1000,
     [](size_t held) {
         Bytes flash = boardsim::mcu_application_flash();
         return Bytes(flash.begin(), flash.begin() + (long)held);
     }},
    {"--mcu_burn_fpga_image",
     [](const std::string& p) { return std::vector<std::string>{"--mcu_burn_fpga_image", p, "a", "b"}; },
     [](bool namesake) {
         Bytes image = bitstream(48);
         if (namesake) image[100] = 0x5A;
         return image;
     },
     768, boardsim::fpga_flash},
    {"--mcu_burn_edid", [](const std::string& p) { return std::vector<std::string>{"--mcu_burn_edid", "1", p}; },
     [](bool namesake) { return namesake ? Bytes(256, 0x33) : well_formed_edid(); }, 256,
     [](size_t) { return boardsim::edid_bytes(kEdidPort, kEdidPin); }},
};

// What the board holds once it has the file of burn.
Bytes held_of(const Burn& burn) {
    Bytes file = burn.file(false);
    return Bytes(file.begin(), file.begin() + (long)burn.held);
}

class RelativePaths : public DaemonTest {
protected:
    void SetUp() override {
        DaemonTest::SetUp();
        for (unsigned pin = 4; pin < 8; ++pin) boardsim::seed_edid(kEdidPort, pin, Bytes(256, 0));
        daemon_dir_ = made_dir("daemon");
        client_dir_ = made_dir("client");
    }

    std::string made_dir(const std::string& name) {
        std::string dir = root_ + "/" + name;
        EXPECT_EQ(0, mkdir(dir.c_str(), 0700)) << dir;
        return dir;
    }
    // The file of burn at path (relative to dir), and its namesake in the daemon's directory.
    void lay_out(const Burn& burn, const std::string& dir, const std::string& path) {
        boardsim::write_file(dir + "/" + path, as_text(burn.file(false)));
        boardsim::write_file(daemon_dir_ + "/" + path, as_text(burn.file(true)));
    }
    static std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

    void start_daemon_in_its_directory() {
        const WorkingDirectory in(daemon_dir_);
        start_daemon();
    }
    ProgramRun rigman_in(const std::string& dir, const std::vector<std::string>& args) {
        const WorkingDirectory in(dir);
        return rigman(args);
    }

    std::string daemon_dir_, client_dir_;
};

TEST_F(RelativePaths, TheBoardGetsTheFilesOfTheClientsDirectory) {
    mkdir((client_dir_ + "/edid").c_str(), 0700);
    mkdir((daemon_dir_ + "/edid").c_str(), 0700);
    const struct {
        const Burn& burn;
        std::string path;
    } cases[] = {{kBurns[0], "fw.bin"}, {kBurns[1], "./xo3.bit"}, {kBurns[2], "edid/../edid.bin"}};
    start_daemon_in_its_directory();
    for (const auto& c : cases) {
        lay_out(c.burn, client_dir_, c.path);
        ProgramRun run = rigman_in(client_dir_, c.burn.args(c.path));
        EXPECT_EQ(0, run.status) << c.burn.name;
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, run.lines) << c.burn.name;
        EXPECT_EQ(held_of(c.burn), c.burn.board(c.burn.held)) << c.burn.name;
    }
}

// Refused by the client: its line, then the refusal of its arguments; the
// daemon logs nothing and the board keeps what it held.
TEST_F(RelativePaths, PathTheClientCannotMakeAbsoluteIsNeverSent) {
    const std::string name = "file";
    // Fits the request's 4096-byte field as typed, not once joined to the client's directory.
    std::string too_long = name;
    while (too_long.size() + 2 < 4096) too_long = "./" + too_long;
    const std::string joined = std::to_string(client_dir_.size() + 1 + too_long.size());
    const struct {
        const char* what;
        bool removed;  // the client runs in a directory removed meanwhile
        std::string path, line;
    } cases[] = {
        {"too long", false, too_long,
         "ERROR[RIGMAN]: on_parse(N): path too long: " + joined + " bytes, the request holds at most 4095"},
        {"directory removed", true, name,
         "ERROR[RIGMAN]: on_parse(N): getcwd failed, errno=2, so the relative path \"file\" cannot be sent"},
        // Printed as the daemon prints paths: a newline cannot split the line.
        {"directory removed, a newline in the path", true, "new\nline",
         "ERROR[RIGMAN]: on_parse(N): getcwd failed, errno=2, so the relative path \"new\\x0Aline\" cannot be sent"},
        // It would name the client's directory, which the user never named.
        {"empty", false, "", "ERROR[RIGMAN]: on_parse(N): empty path: no file is named"},
    };
    start_daemon_in_its_directory();
    for (const Burn& burn : kBurns) {
        lay_out(burn, client_dir_, name);
        for (const auto& c : cases) {
            const std::string dir = c.removed ? made_dir("gone") : client_dir_;
            const Bytes held = burn.board(burn.held);
            const size_t logged = daemon_log().size();
            ProgramRun run;
            {
                const WorkingDirectory in(dir);
                if (c.removed) {
                    EXPECT_EQ(0, rmdir(dir.c_str()));
                }
                run = rigman(burn.args(c.path));
            }
            EXPECT_EQ(0, run.status) << burn.name << " " << c.what;
            EXPECT_EQ((Lines{c.line, "ERROR[RIGMAN]: main(N): unexpected arguments"}), run.lines)
                << burn.name << " " << c.what;
            const Lines log = daemon_log();
            EXPECT_EQ(Lines{}, Lines(log.begin() + (long)std::min(logged, log.size()), log.end()))
                << burn.name << " " << c.what;
            EXPECT_EQ(held, burn.board(burn.held)) << burn.name << " " << c.what;
        }
    }
}

}  // namespace
