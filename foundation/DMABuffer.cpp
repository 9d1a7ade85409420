/*
 * Gets a buffer from the driver through a chain of requests, or wraps memory that the caller
 * keeps. Allocation gives mFd, the info request gives the address word, and the prepare request
 * must succeed before the mapping is tried. A failed step ends the chain but keeps what earlier
 * steps gave, so a valid mFd does not mean that mAddress is mapped.
 */
#include "DMABuffer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform.h"
#include "tarn_driver.h"

#define ZZ_LOG_TAG "ZzUtils"
#include "log_printers.h"

namespace ZzUtils {

using namespace tarn_driver;

void* const DMABuffer::kNotMapped = (void*)~(uintptr_t)0;

DMABuffer::DMABuffer(int size, bool map, direction dir)
    : mFd(-1), mMapLength(0), mAddress(kNotMapped), mPhysical(0), mSize(0) {
    if (size <= 0) {  // no pages to ask for
        __log_print_error("%s(%d): unexpected value, size = %d", __FUNCTION__, __LINE__, size);
        return;
    }
    int dev = platform::dev_open(kDevice, O_RDWR);  // a failure shows in the first request
    uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
    // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 9095 / 4096 = 2 pages, or 8192.
    // The sum is done in 64 bits so that a size near the int limit does not overflow.
    mMapLength = (uint32_t)(((uint64_t)size + page - 1) / page * page);

    uint8_t record[kRecordSize] = {};
    put<uint32_t>(record, kAllocLength, mMapLength);
    put<uint8_t>(record, kAllocDirection, dir);
    if (platform::dev_ioctl(dev, TARN_IOCTL_ALLOC_DMABUF, record) < 0) {
        __log_print_error("%s(%d): TARN_IOCTL_ALLOC_DMABUF failed, err=%d", __FUNCTION__, __LINE__, errno);
    } else {
        mFd = get<int32_t>(record, kAllocBuffer);
        uint8_t info[kRecordSize] = {};
        put<int32_t>(info, kBuffer, mFd);
        if (platform::dev_ioctl(dev, TARN_IOCTL_GET_DMABUF_INFO, info) < 0) {
            __log_print_error("%s(%d): TARN_IOCTL_GET_DMABUF_INFO failed, err=%d", __FUNCTION__, __LINE__, errno);
        } else {
            // Set only once the info request has worked; before that mSize stays 0 even though mFd
            // is already owned.
            mSize = size;
            mPhysical = get<uint32_t>(info, kInfoAddress);
            if (map) {
                uint8_t prepare[kRecordSize] = {};
                put<int32_t>(prepare, kBuffer, mFd);
                if (platform::dev_ioctl(dev, TARN_IOCTL_PREPARE_MMAP, prepare) < 0) {
                    // The driver's message for this request is the info request's.
                    __log_print_error("%s(%d): TARN_IOCTL_GET_DMABUF_INFO failed, err=%d", __FUNCTION__, __LINE__,
                                      errno);
                } else if (void* p = platform::dev_map(dev, mMapLength, 0)) {
                    mAddress = p;
                } else {
                    __log_print_error("%s(%d): mmap failed, err=%d", __FUNCTION__, __LINE__, errno);
                }
            }
        }
    }
    if (dev >= 0) platform::dev_close(dev);  // the buffer and its mapping stay
}

// mFd stays -1, which is how the destructor knows that it must neither unmap nor close anything.
DMABuffer::DMABuffer(void* address, int address_word, unsigned int size)
    : mFd(-1), mMapLength(0), mAddress(address), mPhysical((uint32_t)address_word), mSize((int)size) {}

DMABuffer::~DMABuffer() {
    if (mAddress != kNotMapped) {
        // Unmaps mMapLength, the rounded length that was mapped, not mSize.
        if (mFd >= 0 && platform::dev_unmap(mAddress, mMapLength) != 0)
            __log_print_error("%s(%d): munmap failed, err=%d", __FUNCTION__, __LINE__, errno);
        mAddress = kNotMapped;
    }
    if (mFd >= 0) {
        platform::dev_close(mFd);
        mFd = -1;
    }
}

}  // namespace ZzUtils
