// The simulated TP2823 driver behind "/dev/tp2823dev", driven through the
// platform's device-node calls as the TVI board package drives it.
#include <cerrno>
#include <fcntl.h>

#include "boardsim/backdoor.h"
#include "boardsim/sim_root.h"
#include "boardsim/tp2823_backdoor.h"
#include "boardsim/tp2823_model.h"
#include "platform.h"
#include "sim_test.h"
#include "tp2802_ioctl.h"

namespace {

using Lines = std::vector<std::string>;

// Opens the node for each test and closes it afterwards. The trace is cleared after the open, so
// index 0 is the test's own first request.
class Tp2823Driver : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        fd_ = platform::dev_open("/dev/tp2823dev", O_RDWR);
        ASSERT_GE(fd_, 0);
        boardsim::clear_trace();
    }
    void TearDown() override {
        // TearDown also runs when the open in SetUp failed, and then there is nothing to close.
        // The node is closed before the base class takes down the simulation.
        if (fd_ >= 0) platform::dev_close(fd_);
        SimTest::TearDown();
    }
    // The request's result, and errno after a failure (0 after a success).
    int request(unsigned long number, void* record) {
        // Cleared first so that a failure which sets no errno returns 0 and not a stale code.
        errno = 0;
        return platform::dev_ioctl(fd_, number, record) == 0 ? 0 : errno;
    }
    int write_reg(int chip, int channel, uint32_t reg, uint32_t value) {
        tp2802::register_record r = {(uint8_t)chip, (uint8_t)channel, {0, 0}, reg, value};
        return request(tp2802::WRITE_REG, &r);
    }

    int fd_ = -1;
};

TEST_F(Tp2823Driver, RequestNumbersAndRecordsOfTheDriver) {
    // Linux request numbers carry the direction in the top two bits, then the record size, the
    // driver's type byte and the request's number. 0xC00C7601 thus reads and writes a record of
    // 0x0C = 12 bytes, the size compared below, while the mode requests carry 4 bytes and the loss
    // request 3.
    EXPECT_EQ(0xC00C7601ul, tp2802::READ_REG);
    EXPECT_EQ(0x400C7602ul, tp2802::WRITE_REG);
    EXPECT_EQ(0x40047603ul, tp2802::SET_VIDEO_MODE);
    EXPECT_EQ(0xC0047604ul, tp2802::GET_VIDEO_MODE);
    EXPECT_EQ(0xC0037605ul, tp2802::GET_VIDEO_LOSS);
    // The register record as bytes: chip, channel, two padding bytes, register, value.
    tp2802::register_record r = {1, 2, {0, 0}, 0x4D, 0x1FF};
    // The two 32-bit fields are little-endian, so 0x1FF appears as FF 01 00 00.
    const uint8_t bytes[12] = {1, 2, 0, 0, 0x4D, 0, 0, 0, 0xFF, 1, 0, 0};
    EXPECT_EQ(0, memcmp(bytes, &r, sizeof bytes));
}

TEST_F(Tp2823Driver, RegistersKeepTheirLowBytePerChipChannelAndRegister) {
    EXPECT_EQ(0, write_reg(1, 2, 0x4D, 0x1FF));
    EXPECT_EQ(0, write_reg(3, 3, 0xFF, 0x12));
    EXPECT_EQ(0, write_reg(1, 3, 0x4D, 0x34));
    EXPECT_EQ(0xFF, boardsim::tp2823_register(1, 2, 0x4D));
    EXPECT_EQ(0x34, boardsim::tp2823_register(1, 3, 0x4D));
    // The same channel and register on another chip, which none of the writes may reach.
    EXPECT_EQ(0, boardsim::tp2823_register(2, 2, 0x4D));

    boardsim::seed_tp2823_register(0, 1, 2, 0xA5);
    // The old value fills more than one byte, so a read that replaced only the low byte would give
    // 0xDEA5.
    tp2802::register_record r = {0, 1, {0, 0}, 2, 0xDEAD};
    EXPECT_EQ(0, request(tp2802::READ_REG, &r));
    EXPECT_EQ(0xA5u, r.value);
    // The highest chip, channel and register that are accepted; the next test goes one past each.
    r = {3, 3, {0, 0}, 0xFF, 0};
    EXPECT_EQ(0, request(tp2802::READ_REG, &r));
    EXPECT_EQ(0x12u, r.value);

    const Lines trace = {
        "tp2823 TP2802_WRITE_REG chip=1 ch=2 reg=0x4D value=0x1FF -> 0",
        "tp2823 TP2802_WRITE_REG chip=3 ch=3 reg=0xFF value=0x12 -> 0",
        "tp2823 TP2802_WRITE_REG chip=1 ch=3 reg=0x4D value=0x34 -> 0",
        "tp2823 TP2802_READ_REG chip=0 ch=1 reg=0x2 -> value=0xA5",
        "tp2823 TP2802_READ_REG chip=3 ch=3 reg=0xFF -> value=0x12",
    };
    // The trace shows the value as it was sent, 0x1FF, not the 0xFF that was kept. Seeding a
    // register leaves no line.
    EXPECT_EQ(trace, boardsim::trace_lines());
}

TEST_F(Tp2823Driver, RequestsOutsideTheDecodersFailAsTheDriverWould) {
    const struct {
        unsigned long number;
        // Large enough for the biggest record; the smaller ones use only the first bytes. In a
        // register record the register starts at byte 4, so a 1 in byte 5 means register 0x100.
        uint8_t record[12];
        int error;
    } cases[] = {
        {tp2802::WRITE_REG, {4, 0, 0, 0, 0x4D}, EINVAL},     // a fifth chip
        {tp2802::READ_REG, {0, 4, 0, 0, 2}, EINVAL},         // a fifth channel
        {tp2802::READ_REG, {0, 0, 0, 0, 0, 1}, EINVAL},      // register 0x100
        {tp2802::GET_VIDEO_MODE, {9, 0}, EINVAL},
        {tp2802::GET_VIDEO_LOSS, {0, 7}, EINVAL},
        {tp2802::SET_VIDEO_MODE, {4, 0, 2, 0}, EINVAL},
        {0xC0047699, {}, ENOTTY},                            // not the driver's
        {0x40047603 | 0x10000, {}, ENOTTY},                  // another size
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, because the table is const and a request may write to its
        // record.
        uint8_t record[12];
        memcpy(record, c.record, sizeof record);
        EXPECT_EQ(c.error, request(c.number, record)) << std::hex << c.number;
    }
    EXPECT_EQ(EFAULT, request(tp2802::READ_REG, nullptr));
    // Refused requests are traced as well, one line each, so index 6 is the seventh case. A number
    // the driver does not know is printed raw, with ENOTTY as 25.
    EXPECT_EQ("tp2823 ioctl 0xC0047699 -> err=25", boardsim::trace_lines().at(6));
    EXPECT_EQ("tp2823 TP2802_WRITE_REG chip=4 ch=0 reg=0x4D value=0x0 -> err=22", boardsim::trace_lines().at(0));
    char byte;
    // The node serves requests only; a plain read fails.
    EXPECT_EQ(-1, platform::dev_read(fd_, &byte, 1));
    EXPECT_EQ(EINVAL, errno);
}

TEST_F(Tp2823Driver, DetectedModeAndLossFollowTheFilesWhileOpen) {
    // 0xAA is neither a loss flag nor a mode used here, so an output byte the driver leaves alone
    // would show.
    tp2802::video_loss_record loss = {1, 2, 0xAA};
    tp2802::video_mode_record mode = {1, 2, 0xAA, 0xAA};
    // No camera until told otherwise.
    EXPECT_EQ(0, request(tp2802::GET_VIDEO_LOSS, &loss));
    EXPECT_EQ(1, loss.lost);
    EXPECT_EQ(0, request(tp2802::GET_VIDEO_MODE, &mode));
    // Mode 7 together with lost = 1 is what a channel without camera reports, and the later cases
    // use the pair to recognise input that was left out.
    EXPECT_EQ(7, mode.mode);

    // The node has been open since SetUp, so the next requests can only see this if the input is
    // looked up again each time.
    boardsim::set_tp2823_input(1, 2, 0x0A, false);
    EXPECT_EQ(0, request(tp2802::GET_VIDEO_LOSS, &loss));
    EXPECT_EQ(0, loss.lost);
    EXPECT_EQ(0, request(tp2802::GET_VIDEO_MODE, &mode));
    EXPECT_EQ(0x0A, mode.mode);
    EXPECT_EQ(0, mode.std);

    // A person's files: a line per chip, numbers per channel, hex allowed,
    // what is missing stays without camera.
    const std::string root = boardsim::root();
    boardsim::write_file(root + "/sim/tp2823/video_mode", "0 1 2 3\n4,5 0x0E\n");
    // The second line names channel 0 only. Chip 1 channel 1 therefore has mode 5 from the other
    // file and still reports a loss: the two files are filled in independently.
    boardsim::write_file(root + "/sim/tp2823/video_loss", "0 0 0 1\n0\n");
    const struct {
        uint8_t chip, channel, mode, lost;
    } expected[] = {{0, 0, 0, 0}, {0, 3, 3, 1}, {1, 1, 5, 1}, {1, 2, 0x0E, 1}, {1, 0, 4, 0}, {3, 3, 7, 1}};
    for (const auto& e : expected) {
        // Both records are refilled each time, so that no answer is carried over from the channel
        // before.
        loss = {e.chip, e.channel, 0xAA};
        mode = {e.chip, e.channel, 0xAA, 0xAA};
        EXPECT_EQ(0, request(tp2802::GET_VIDEO_LOSS, &loss));
        EXPECT_EQ(0, request(tp2802::GET_VIDEO_MODE, &mode));
        EXPECT_EQ(e.lost, loss.lost) << int(e.chip) << "," << int(e.channel);
        EXPECT_EQ(e.mode, mode.mode) << int(e.chip) << "," << int(e.channel);
    }
    EXPECT_EQ("tp2823 TP2802_GET_VIDEO_LOSS chip=1 ch=2 -> lost=1", boardsim::trace_lines().at(0));
    // Index 3 is the second mode request, after loss, mode and loss. The trace prints the mode in
    // decimal, so 0x0A appears as 10.
    EXPECT_EQ("tp2823 TP2802_GET_VIDEO_MODE chip=1 ch=2 -> mode=10 std=0", boardsim::trace_lines().at(3));
}

// Each word is read whole, decimal (leading zeros too) or hex after 0x or 0X;
// a word that is no number keeps its channel's place and counts as left out;
// above 255 a mode counts by its low bits and a loss as not zero.
TEST_F(Tp2823Driver, EachWordOfTheFilesIsOneNumberOrLeftOut) {
    const std::string root = boardsim::root();
    // 010 is ten, not octal eight. 0xg and 10abc are no numbers, so their channels report 7, and
    // the 3 after 10abc still belongs to channel 1. 0x1FF keeps 0xFF, and 258, which is 0x102,
    // keeps 2.
    boardsim::write_file(root + "/sim/tp2823/video_mode", "010 09 0x0A 0xg\n10abc,3\t0x1FF 258\n0X0A 0Xff\n");
    // 0x100 and 256 have a low byte of zero, so cutting them to a byte would turn a loss into a
    // signal. -1 does not count as a number, and its channel falls back to lost.
    boardsim::write_file(root + "/sim/tp2823/video_loss", "0 00 0x100 256\n-1 0 0xg 1\n0X0 0X01\n");
    const struct {
        uint8_t chip, channel, mode, lost;
    } expected[] = {
        {0, 0, 10, 0}, {0, 1, 9, 0},    {0, 2, 10, 1},  {0, 3, 7, 1},
        {1, 0, 7, 1},  {1, 1, 3, 0},    {1, 2, 0xFF, 1}, {1, 3, 2, 1},
        {2, 0, 10, 0}, {2, 1, 0xFF, 1},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(std::to_string(e.chip) + "," + std::to_string(e.channel));
        tp2802::video_loss_record loss = {e.chip, e.channel, 0xAA};
        tp2802::video_mode_record mode = {e.chip, e.channel, 0xAA, 0xAA};
        EXPECT_EQ(0, request(tp2802::GET_VIDEO_LOSS, &loss));
        EXPECT_EQ(0, request(tp2802::GET_VIDEO_MODE, &mode));
        EXPECT_EQ(e.mode, mode.mode);
        // Only zero or not zero is compared, so the test does not fix which value stands for a
        // loss.
        EXPECT_EQ(e.lost != 0, loss.lost != 0);
    }
}

// Lines that end in CR LF: the last word of each is its channel 3.
TEST_F(Tp2823Driver, LinesEndingInCrLfReadTheirLastChannel) {
    const std::string root = boardsim::root();
    // With the CR left on it, the last word would be no number and channel 3 would fall back to
    // mode 7 and a loss. The expected 4 and 0 differ from both.
    boardsim::write_file(root + "/sim/tp2823/video_mode", "1 2 3 4\r\n1 2 3 4\r\n1 2 3 4\r\n1 2 3 4\r\n");
    boardsim::write_file(root + "/sim/tp2823/video_loss", "1 1 1 0\r\n1 1 1 0\r\n1 1 1 0\r\n1 1 1 0\r\n");
    for (uint8_t chip = 0; chip < 4; ++chip) {
        SCOPED_TRACE(std::to_string(chip));
        tp2802::video_loss_record loss = {chip, 3, 0xAA};
        tp2802::video_mode_record mode = {chip, 3, 0xAA, 0xAA};
        EXPECT_EQ(0, request(tp2802::GET_VIDEO_LOSS, &loss));
        EXPECT_EQ(0, request(tp2802::GET_VIDEO_MODE, &mode));
        EXPECT_EQ(4, mode.mode);
        EXPECT_EQ(0, loss.lost);
    }
}

TEST_F(Tp2823Driver, SetModeIsKeptPerChannel) {
    tp2802::video_mode_record set = {2, 1, 5, 3};
    EXPECT_EQ(0, request(tp2802::SET_VIDEO_MODE, &set));
    // The repeat is deliberate: the count below goes up for each request, even when the mode stays
    // the same.
    EXPECT_EQ(0, request(tp2802::SET_VIDEO_MODE, &set));
    EXPECT_EQ(5, boardsim::tp2823_set_mode(2, 1));
    EXPECT_EQ(2u, boardsim::tp2823_set_count(2, 1));
    // Chip and channel swapped, to catch an index that mixes them up.
    EXPECT_EQ(0u, boardsim::tp2823_set_count(1, 2));
    EXPECT_EQ("tp2823 TP2802_SET_VIDEO_MODE chip=2 ch=1 mode=5 std=3 -> 0", boardsim::trace_lines().at(0));
}

TEST_F(Tp2823Driver, FaultsMakeTheNodeOrItsRequestsFail) {
    // The fault is given a request number, here that of WRITE_REG, so writes fail with EIO while
    // the read below still succeeds.
    boardsim::set_fault(boardsim::kTp2823IoctlFails, "0x400C7602");
    EXPECT_EQ(EIO, write_reg(0, 0, 0x4D, 0));
    tp2802::register_record r = {0, 0, {0, 0}, 0x4D, 0};
    EXPECT_EQ(0, request(tp2802::READ_REG, &r));
    boardsim::clear_fault(boardsim::kTp2823IoctlFails);

    // Drops the lines of the first half, so the list at the end starts with the two refused opens.
    boardsim::clear_trace();
    boardsim::set_tp2823_missing(true);
    errno = 0;
    EXPECT_EQ(-1, platform::dev_open("/dev/tp2823dev", O_RDWR));
    EXPECT_EQ(ENOENT, errno);
    // The error can be chosen; without one, as above, a missing node gives ENOENT.
    boardsim::set_tp2823_missing(true, ENODEV);
    EXPECT_EQ(-1, platform::dev_open("/dev/tp2823dev", O_RDWR));
    EXPECT_EQ(ENODEV, errno);
    EXPECT_EQ(0, write_reg(0, 0, 0x4D, 0)) << "an open node goes on serving";
    boardsim::set_tp2823_missing(false);
    const int again = platform::dev_open("/dev/tp2823dev", O_RDWR);
    EXPECT_GE(again, 0);
    platform::dev_close(again);
    // The write between the failed opens and the new one went through the descriptor from SetUp.
    // The closing line belongs to the second descriptor, since the first stays open until
    // TearDown.
    EXPECT_EQ((Lines{"tp2823 open -> err=2", "tp2823 open -> err=19",
                     "tp2823 TP2802_WRITE_REG chip=0 ch=0 reg=0x4D value=0x0 -> 0", "tp2823 open", "tp2823 close"}),
              boardsim::trace_lines());
}

}  // namespace
