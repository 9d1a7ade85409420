/*
 * Follows DMABuffer from constructor to destructor against a simulated driver, judging it by its
 * fields, its log lines and the trace of driver calls. The constructor asks for a buffer, gets its
 * address, prepares it and maps it, and the cases break these steps one at a time; the destructor
 * unmaps and then closes. Buffers and injected faults are kept by the simulated driver and not by
 * the test object, so the fixture clears the faults around each case and checks that no buffer is
 * left.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "DMABuffer.h"
#include "boardsim/backdoor.h"
#include "boardsim/tarn_driver_model.h"
#include "log_lines.h"
#include "platform.h"
#include "sim_test.h"

namespace {

using ZzUtils::DMABuffer;
using boardsim::TarnStep;

class DmaBuffer : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        boardsim::clear_tarn_faults();
    }
    void TearDown() override {
        boardsim::clear_tarn_faults();
        EXPECT_TRUE(boardsim::tarn_buffers().empty()) << "a test left a buffer behind";
        SimTest::TearDown();
    }

    // The trace shows the length rounded up to pages, so callers pass 8192 here for a buffer of
    // 5000 bytes.
    static std::string alloc(unsigned length, int dir) {
        return "ioctl /dev/tarn 0xC00C6701 length " + std::to_string(length) + " direction " + std::to_string(dir);
    }
    static std::string request(const char* number, int fd) {
        return std::string("ioctl /dev/tarn ") + number + " buffer " + std::to_string(fd);
    }
    // The address word the driver gave the buffer fd; the driver's next
    // address depends on what this process allocated before.
    static uint32_t driver_address(int fd) {
        for (const boardsim::TarnBuffer& b : boardsim::tarn_buffers())
            if (b.fd == fd) return b.address;
        ADD_FAILURE() << "no buffer " << fd;
        return 0;
    }
};

TEST_F(DmaBuffer, AllocatesWholePagesMapsAndReleases) {
    boardsim::clear_trace();
    // Made with new so that the delete below can be traced and logged on its own.
    DMABuffer* buf = new DMABuffer(5000, true, DMABuffer::dma_to_device);
    int fd = buf->mFd;
    ASSERT_GE(fd, 0);
    // 5000 bytes take two pages of 4096, so the mapping is 8192 long, while mSize keeps the size
    // asked for.
    EXPECT_EQ(8192u, buf->mMapLength);
    EXPECT_EQ(5000, buf->mSize);
    EXPECT_EQ(driver_address(fd), buf->mPhysical);
    ASSERT_NE(DMABuffer::kNotMapped, buf->mAddress);
    memset(buf->mAddress, 0x5A, buf->mMapLength);  // the whole mapping is there

    const std::vector<boardsim::TarnBuffer> live = boardsim::tarn_buffers();
    ASSERT_EQ(1u, live.size());
    EXPECT_EQ(fd, live[0].fd);
    EXPECT_EQ(8192u, live[0].length);
    EXPECT_EQ(1, live[0].direction);
    EXPECT_TRUE(live[0].open);
    EXPECT_EQ(1, live[0].mappings);
    // The order matters: the second and third requests name the buffer by the descriptor that the
    // allocation returned, and the mapping comes last.
    EXPECT_EQ((std::vector<std::string>{alloc(8192, 1), request("0xC00C6700", fd), request("0xC00C6702", fd),
                                        "mmap /dev/tarn 8192 at 0"}),
              boardsim::trace_lines());

    boardsim::clear_trace();
    EXPECT_TRUE(logged([&] { delete buf; }).empty());
    // The mapping goes before the descriptor. A buffer that is closed while still mapped stays in
    // the driver's list, as the failed-unmap case below shows.
    EXPECT_EQ((std::vector<std::string>{"munmap /dev/tarn 8192", "close /dev/tarn buffer " + std::to_string(fd)}),
              boardsim::trace_lines());
}

TEST_F(DmaBuffer, SizesRoundUpToPagesAndKeepTheDriversAddress) {
    // Rounding goes up to the next full page only: 4096 stays one page and 4097 takes a second.
    const struct {
        int size;
        uint32_t length;
    } cases[] = {{1, 4096}, {4096, 4096}, {4097, 8192}, {5000, 8192}, {65536, 65536}};
    for (const auto& c : cases) {
        DMABuffer buf(c.size, false, DMABuffer::dma_bidirectional);
        EXPECT_EQ(c.length, buf.mMapLength) << c.size;
        EXPECT_EQ(driver_address(buf.mFd), buf.mPhysical) << c.size;
        EXPECT_NE(0u, buf.mPhysical) << c.size;
        EXPECT_EQ(DMABuffer::kNotMapped, buf.mAddress);  // not asked to map
    }
}

TEST_F(DmaBuffer, EachFailingStepIsLoggedAndLeavesNothingBehind) {
    const struct {
        TarnStep step;
        int error;
        const char* message;  // after "ERROR[ZzUtils]: DMABuffer(N): "
        bool has_buffer;       // the descriptor stays until the destructor
        // True once the info step has succeeded. mPhysical and mSize get their values together at
        // that point, so mSize is 0 before it and 100 after it.
        bool has_address_word;
    } cases[] = {
        {TarnStep::open, ENOENT, "TARN_IOCTL_ALLOC_DMABUF failed, err=9", false, false},  // no device: EBADF
        {TarnStep::alloc, ENOMEM, "TARN_IOCTL_ALLOC_DMABUF failed, err=12", false, false},
        {TarnStep::info, EIO, "TARN_IOCTL_GET_DMABUF_INFO failed, err=5", true, false},
        {TarnStep::prepare, EINVAL, "TARN_IOCTL_GET_DMABUF_INFO failed, err=22", true, true},
        {TarnStep::map, ENOMEM, "mmap failed, err=12", true, true},
    };
    for (const auto& c : cases) {
        // The info and prepare steps log the same text, so only the injected errors, 5 and 22,
        // tell which of the two failed.
        boardsim::set_tarn_fault(c.step, c.error);
        std::vector<std::string> lines;
        {
            DMABuffer* buf = nullptr;
            lines = without_source_lines(logged([&] { buf = new DMABuffer(100, true, DMABuffer::dma_from_device); }));
            EXPECT_EQ(c.has_buffer, buf->mFd >= 0) << c.message;
            EXPECT_EQ(c.has_address_word, buf->mPhysical != 0) << c.message;
            EXPECT_EQ(c.has_address_word ? 100 : 0, buf->mSize) << c.message;
            EXPECT_EQ(DMABuffer::kNotMapped, buf->mAddress) << c.message;
            // Holds the rounded size even when no buffer was allocated, so it does not show that a
            // mapping exists; mAddress does.
            EXPECT_EQ(4096u, buf->mMapLength) << c.message;
            // The destructor has to cope with each half-built state and stay silent, with or
            // without a descriptor to close.
            EXPECT_TRUE(logged([&] { delete buf; }).empty()) << c.message;
        }
        EXPECT_EQ(std::vector<std::string>{std::string("ERROR[ZzUtils]: DMABuffer(N): ") + c.message}, lines);
        EXPECT_TRUE(boardsim::tarn_buffers().empty()) << c.message;
        boardsim::clear_tarn_faults();
    }
}

TEST_F(DmaBuffer, AFailedUnmapIsLoggedAndTheBufferStillClosed) {
    DMABuffer* buf = new DMABuffer(4096, true, DMABuffer::dma_bidirectional);
    // Saved because the object is gone by the time the test has to unmap the memory itself.
    void* address = buf->mAddress;
    ASSERT_NE(DMABuffer::kNotMapped, address);
    boardsim::set_tarn_fault(TarnStep::unmap, EINVAL);
    EXPECT_EQ(std::vector<std::string>{"ERROR[ZzUtils]: ~DMABuffer(N): munmap failed, err=22"},
              without_source_lines(logged([&] { delete buf; })));
    const std::vector<boardsim::TarnBuffer> live = boardsim::tarn_buffers();
    // The driver keeps a closed buffer while a mapping still holds it: open is false, yet one
    // mapping is counted.
    ASSERT_EQ(1u, live.size());
    EXPECT_FALSE(live[0].open);
    EXPECT_EQ(1, live[0].mappings);
    // The armed fault would fail the next unmap too, and without that unmap TearDown would find
    // the buffer.
    boardsim::clear_tarn_faults();
    EXPECT_EQ(0, platform::dev_unmap(address, 4096));
}

TEST_F(DmaBuffer, RefusedSizesAndWrappedMemory) {
    for (int size : {0, -5000}) {
        boardsim::clear_trace();
        DMABuffer* buf = nullptr;
        EXPECT_EQ(std::vector<std::string>{"ERROR[ZzUtils]: DMABuffer(N): unexpected value, size = " +
                                           std::to_string(size)},
                  without_source_lines(logged([&] { buf = new DMABuffer(size, true, DMABuffer::dma_to_device); })));
        // The size is refused before it is rounded, so the map length stays 0. The trace is read
        // after the delete and covers constructor and destructor alike.
        EXPECT_EQ(-1, buf->mFd);
        EXPECT_EQ(0u, buf->mMapLength);
        delete buf;
        EXPECT_TRUE(boardsim::trace_lines().empty());  // the driver never asked
    }

    char memory[64];
    boardsim::clear_trace();
    {
        // Wraps memory that the caller owns. With descriptor -1 and map length 0 there is nothing
        // for the destructor to unmap or close, which matters because this array is on the stack.
        DMABuffer wrapped(memory, 0x1234, sizeof memory);
        EXPECT_EQ(-1, wrapped.mFd);
        EXPECT_EQ(0u, wrapped.mMapLength);
        EXPECT_EQ((void*)memory, wrapped.mAddress);
        EXPECT_EQ(0x1234u, wrapped.mPhysical);
        EXPECT_EQ(64, wrapped.mSize);
    }
    EXPECT_TRUE(boardsim::trace_lines().empty());  // released nothing
}

}  // namespace
