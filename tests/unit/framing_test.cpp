/*
 * Exercises the framing of requests and responses over real AF_UNIX stream sockets: exact bytes on
 * the wire, records that arrive in pieces or cut short, refused sizes, queued answers, the
 * shutdown exchange and the per-thread connection. Most cases run on a socketpair fixture; derived
 * fixtures make one end non-blocking or let the other play a daemon. Where possible the peer's
 * bytes are written before the call under test, since the socket buffers them and no second thread
 * is needed. Captured log lines are compared as text, so their wording and errno numbers are part
 * of the expected behaviour.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "fake_daemon.h"
#include "framing.h"
#include "hang_bounds.h"
#include "log_lines.h"
#include "sim_test.h"

using namespace __rigman_detail__;

namespace {

// Two connected ends: `near` is the side under test, `far` plays the peer.
class Framing : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        reconnect();
    }
    void TearDown() override {
        hang_up();
        SimTest::TearDown();
    }
    // A fresh pair of ends, for a further case within one test.
    void reconnect() {
        // Closes the previous pair first, so looping over cases does not use up descriptors. On
        // the first call both ends are -1 and this does nothing.
        hang_up();
        int fds[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        near_ = fds[0];
        far_ = fds[1];
        bound_waits(near_);
        bound_waits(far_);
    }
    // Closes whichever ends are still open and marks them -1. It can therefore run twice, or after
    // close_far(), without closing a number the system may have handed out again.
    void hang_up() {
        if (near_ >= 0) close(near_);
        if (far_ >= 0) close(far_);
        near_ = far_ = -1;
    }
    // A short write fails the test, but ASSERT_EQ returns only from this helper; the calling test
    // carries on.
    void write_far(const void* p, size_t n) { ASSERT_EQ((ssize_t)n, write(far_, p, n)); }
    // Writes two 32-bit words in host byte order, 8 bytes in all. With a nonzero size the record
    // stays incomplete until the caller writes the payload.
    void write_header_far(uint32_t id, uint32_t size) {
        uint32_t h[2] = {id, size};
        write_far(h, sizeof h);
    }
    void close_far() {
        close(far_);
        far_ = -1;
    }
    // Bytes waiting on an end, without blocking.
    static std::string pending(int fd) {
        // Takes the bytes out of the socket, so a second call does not see them again. An empty
        // socket, end of stream and an error all give the empty string.
        char buf[8192];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        return n > 0 ? std::string(buf, (size_t)n) : std::string();
    }
    // Descriptor numbers are known only at run time, so expected lines are built here. The format
    // must take exactly one int, and the result is cut to 255 characters.
    std::string fmt(const char* format, int fd) {
        char line[256];
        snprintf(line, sizeof line, format, fd);
        return line;
    }

    // -1 stands for an end that is not open; hang_up() relies on it.
    int near_ = -1;
    int far_ = -1;
};

TEST(Protocol, ResponseIdRule) {
    // An ordinary response id is the request id with 0x8000 on top, so 0x10C gives 0x810C.
    // Shutdown is the exception: its answer has id 1, without that bit.
    EXPECT_EQ(0x810Cu, resp_id(0x10C));
    EXPECT_EQ(0x8112u, resp_id(0x112));
    EXPECT_EQ(1u, resp_id(REQ_ID_SHUTDOWN));
}

TEST(Protocol, SocketPathIsCutTo107Characters) {
    // An overlong path is shortened, not refused. sun_path has 108 bytes on Linux, so 107
    // characters leave room for the terminating zero, and 2 bytes of family make 110 in all.
    sockaddr_un addr = socket_address(std::string(200, 'x'));
    EXPECT_EQ(AF_UNIX, addr.sun_family);
    EXPECT_EQ(std::string(107, 'x'), std::string(addr.sun_path));
    EXPECT_EQ(110u, sizeof addr);
}

TEST_F(Framing, RecordIsHeaderThenExactlyThePayload) {
    req_t req{};
    req.h = {0x112, 8};
    uint32_t args[2] = {3, 0x40};
    memcpy(req.u.raw, args, sizeof args);
    // The return value counts header and payload: 8 + 8 = 16.
    EXPECT_EQ(16, send_req(near_, req));
    // Little-endian words: id 0x112, size 8, then the arguments 3 and 0x40.
    const uint8_t wire[] = {0x12, 0x01, 0, 0, 8, 0, 0, 0, 3, 0, 0, 0, 0x40, 0, 0, 0};
    EXPECT_EQ(std::string((const char*)wire, sizeof wire), pending(far_));

    req.h = {0x777, 0};  // an empty payload is the header alone
    EXPECT_EQ(8, send_req(near_, req));
    req_t got{};
    EXPECT_EQ(8, recv_req(far_, got));
    EXPECT_EQ(0x777u, got.h.id);
    EXPECT_EQ("", pending(far_));

    resp_t resp{};
    resp.h = {0x8123, 16};
    resp.u.tarn_tsensor_detect.valid = 1;
    resp.u.tarn_tsensor_detect.temperature = 50.0;
    EXPECT_EQ(24, send_resp(far_, resp));
    resp_t back{};
    // Passing a resp_id_t selects the overload that also checks the id of the record it reads.
    EXPECT_EQ(24, recv_resp(near_, resp_id_t{0x8123}, back));
    // 24 bytes are the header and the 16 payload bytes; the rest of the union is never sent, so it
    // is not compared.
    EXPECT_EQ(0, memcmp(&resp, &back, 24));
}

TEST_F(Framing, RecordDeliveredInPiecesIsReadWhole) {
    // Pieces of 3 bytes end at 3, 6, 9 and 12, which splits both the header and the payload. The
    // pause gives the reader time to take each piece by itself; without it they could merge into
    // one read.
    std::thread peer([&] {
        uint8_t bytes[8 + 4] = {0x23, 0x01, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0};
        for (size_t off = 0; off < sizeof bytes; off += 3) {
            write_far(bytes + off, 3);
            usleep(20000);
        }
    });
    req_t req{};
    EXPECT_EQ(12, recv_req(near_, req));
    // A std::thread destroyed without a join ends the program, so the checks before this line must
    // not return early: EXPECT, not ASSERT.
    peer.join();
    EXPECT_EQ(0x123u, req.h.id);
    EXPECT_EQ(9, req.u.raw[0]);
}

TEST_F(Framing, PeerClosingIsEndOfStreamUnlessRecordIsCut) {
    // Between header and payload, and before anything: end of stream, quietly.
    write_header_far(0x102, 4);
    close_far();
    req_t req;
    std::vector<std::string> lines = logged([&] {
        // This call gets the 8-byte header and then meets the end where 4 payload bytes should
        // follow; the calls after it find nothing at all. Both cases count as 0.
        EXPECT_EQ(0, recv_req(near_, req));
        EXPECT_EQ(0, recv_req(near_, req));
        resp_t resp;
        EXPECT_EQ(0, recv_resp(near_, resp));
        // Given an expected id, the same end of stream comes back as -1 instead of 0.
        EXPECT_EQ(-1, recv_resp(near_, resp_id_t{0x8102}, resp));  // no message of its own
    });
    EXPECT_EQ(std::vector<std::string>{}, lines);
}

TEST_F(Framing, CutRecordIsAFailure) {
    // Four bytes end inside the header, so no id can be logged. In the second case the header
    // promises 10 bytes and 3 arrive, so the id is known. err=0 because the read met the end of
    // the stream and did not itself fail.
    const struct {
        uint32_t header_bytes, payload_bytes;
        const char* line;
    } cases[] = {
        {4, 0, "ERROR[RIGMAN-UTILS]: recv_req(N), read failed, fd=%d, read_bytes=4, err=0"},
        {8, 3, "ERROR[RIGMAN-UTILS]: recv_req(N), read failed, fd=%d, req.h.id=0x102, read_bytes=3, err=0"},
    };
    for (const auto& c : cases) {
        reconnect();
        uint8_t bytes[16] = {0x02, 0x01, 0, 0, 10, 0, 0, 0};
        write_far(bytes, c.header_bytes + c.payload_bytes);
        close_far();
        req_t req;
        auto lines = without_source_lines(logged([&] { EXPECT_EQ(-1, recv_req(near_, req)); }));
        EXPECT_EQ(std::vector<std::string>{fmt(c.line, near_)}, lines);
    }
}

TEST_F(Framing, ResetBeforeHeaderEndsRequestsButFailsResponses) {
    // The far end closes with data unread: the near end's read fails with ECONNRESET.
    auto reset = [&] {
        uint8_t unread = 0;
        ASSERT_EQ(1, write(near_, &unread, 1));
        close_far();
    };
    reset();
    req_t req;
    auto quiet = logged([&] { EXPECT_EQ(0, recv_req(near_, req)); });
    EXPECT_EQ(std::vector<std::string>{}, quiet);

    reconnect();
    reset();
    resp_t resp;
    auto lines = without_source_lines(logged([&] { EXPECT_EQ(-1, recv_resp(near_, resp)); }));
    // read_size is the -1 of the failed read printed as an unsigned 32-bit number, and 104 is
    // ECONNRESET on Linux.
    EXPECT_EQ(std::vector<std::string>{fmt("ERROR[RIGMAN-UTILS]: recv_resp(N), read failed, fd=%d, "
                                           "read_size=4294967295, err=104",
                                           near_)},
              lines);
}

// The record under test with a guard behind it: nothing may land there.
template <typename R>
struct Guarded {
    // Fills the record as well as the guard, so a byte that is no longer 0xA5 has been written.
    // This runs after the members are constructed, so R must be a plain type that may be
    // overwritten bytewise.
    Guarded() { memset(this, 0xA5, sizeof *this); }
    R record;
    uint8_t guard[256];
    bool untouched(const uint8_t* p, size_t n) const {
        return std::all_of(p, p + n, [](uint8_t b) { return b == 0xA5; });
    }
    // Leaves out the header, which has to be read before the size in it can be judged.
    bool payload_untouched() const { return untouched(record.u.raw, sizeof record.u); }
    bool guard_untouched() const { return untouched(guard, sizeof guard); }
};

TEST_F(Framing, PayloadSizeBeyondTheUnionIsRefusedUntouched) {
    // 0x5A differs from the 0xA5 fill in every bit, so a copied byte cannot pass for an untouched
    // one. The bytes really wait in the socket, so a receiver that believed the size would have
    // data to copy.
    std::vector<uint8_t> flood(8192, 0x5A);
    // The largest value guards against arithmetic slips: with the 8-byte header added in 32 bits
    // it wraps to 7, which would look small enough.
    const uint32_t sizes[] = {4101, 0xFFFFFFFF};
    for (uint32_t size : sizes) {
        reconnect();
        write_header_far(0x108, size);
        write_far(flood.data(), flood.size());
        Guarded<req_t> g;
        auto lines = without_source_lines(logged([&] {
            EXPECT_EQ(-1, recv_req(near_, g.record));
            // errno is checked inside the lambda, before the end of the log capture could change
            // it.
            EXPECT_EQ(EMSGSIZE, errno);
        }));
        char line[160];
        snprintf(line, sizeof line,
                 "ERROR[RIGMAN-UTILS]: recv_req(N), fd=%d, req.h.id=0x108, req.h.payload_size=%u, unexpected value",
                 near_, size);
        EXPECT_EQ(std::vector<std::string>{line}, lines);
        EXPECT_TRUE(g.payload_untouched());
        EXPECT_TRUE(g.guard_untouched());
    }

    reconnect();
    write_header_far(0x8102, 81);
    write_far(flood.data(), 81);
    Guarded<resp_t> r;
    EXPECT_EQ(-1, recv_resp(near_, r.record));
    EXPECT_TRUE(r.payload_untouched());
    EXPECT_TRUE(r.guard_untouched());

    // Nor is such a record ever sent: it would carry memory past its end.
    resp_t resp{};
    resp.h = {0x8102, 81};
    EXPECT_EQ(-1, send_resp(near_, resp));
    // Not even the header may go out, since the peer would then wait for a payload that never
    // comes.
    EXPECT_EQ("", pending(far_));
}

TEST_F(Framing, SendToClosedPeerFailsWithoutSignal) {
    close_far();
    req_t req{};
    req.h = {0x100, 0};
    // Writing to a closed stream normally raises SIGPIPE, which by default ends the process, so
    // merely reaching the checks is part of the test. The failure is logged twice, innermost
    // function first; 32 is EPIPE.
    auto lines = without_source_lines(logged([&] { EXPECT_EQ(-1, send_req(near_, req)); }));
    EXPECT_EQ((std::vector<std::string>{
                  fmt("ERROR[RIGMAN-UTILS]: write_all(N): write failed, fd=%d, err=32", near_),
                  fmt("ERROR[RIGMAN-UTILS]: send_req(N), write_all failed, fd=%d, req.h.id=0x100, err=32", near_),
              }),
              lines);
}

TEST_F(Framing, ExpectedIdIsChecked) {
    resp_t resp{};
    resp.h = {0x8101, 0};
    send_resp(far_, resp);
    // A complete record is already waiting, and only its id makes the call fail.
    auto lines = without_source_lines(logged([&] { EXPECT_EQ(-1, recv_resp(near_, resp_id_t{0x8100}, resp)); }));
    EXPECT_EQ(std::vector<std::string>{fmt("ERROR[RIGMAN-UTILS]: recv_resp(N), fd=%d, resp.h.id = 0x8101, "
                                           "expecting 0x8100",
                                           near_)},
              lines);
}

// The daemon's side of a connection, which never waits on its peer.
class NeverWaiting : public Framing {
protected:
    void SetUp() override {
        Framing::SetUp();
        // Only near_ becomes non-blocking, and only this pair: after a reconnect() it would block
        // again.
        fcntl(near_, F_SETFL, O_NONBLOCK);
    }
    // Keeps the answers the socket has not taken yet, between send_resp() and flush() calls.
    outbox answers_;
};

TEST_F(NeverWaiting, RequestIsTakenAsItArrives) {
    const uint8_t two[] = {0x23, 0x01, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 0x77, 0x07, 0, 0, 0, 0, 0, 0};
    partial_req part;
    // Running totals, not lengths: the pieces end inside the header, exactly at its end, and one
    // byte short of the 12-byte record.
    const size_t cuts[] = {0, 3, 8, 11};
    for (size_t i = 1; i < 4; ++i) {
        write_far(two + cuts[i - 1], cuts[i] - cuts[i - 1]);
        EXPECT_EQ(-1, recv_req_part(near_, part));
        EXPECT_EQ(EAGAIN, errno);
        // have counts the bytes of the current record across calls, which is how the next call
        // knows where to continue.
        EXPECT_EQ(cuts[i], part.have);
    }
    write_far(two + 11, sizeof two - 11);  // the first's last byte and the whole second
    EXPECT_EQ(12, recv_req_part(near_, part));
    EXPECT_EQ(0x123u, part.r.h.id);
    EXPECT_EQ(9, part.r.u.raw[0]);
    // The count is back at 0 for the next record, yet the finished one stays readable in part.r
    // until the next call.
    EXPECT_EQ(0u, part.have);
    EXPECT_EQ(8, recv_req_part(near_, part)) << "the next, with no payload";
    EXPECT_EQ(0x777u, part.r.h.id);
    EXPECT_EQ(0, part.r.u.raw[0]) << "nothing left of the first";

    write_far(two, 4);
    EXPECT_EQ(-1, recv_req_part(near_, part));
    // Giving up on a half-read record is logged as a failed recv_req with the 4 bytes held so far;
    // 110 is ETIMEDOUT on Linux.
    auto lines = without_source_lines(logged([&] { EXPECT_EQ(-1, recv_req_overdue(near_, part)); }));
    EXPECT_EQ(ETIMEDOUT, errno);
    EXPECT_EQ(std::vector<std::string>{fmt("ERROR[RIGMAN-UTILS]: recv_req(N), read failed, fd=%d, "
                                           "read_bytes=4, err=110",
                                           near_)},
              lines);
}

TEST_F(NeverWaiting, AnswersThePeerDoesNotTakeWaitInOrderUpToABound) {
    resp_t resp{};
    const int size = 8 + (int)sizeof resp.u;  // the largest answer
    resp.h = {0x8123, (uint32_t)sizeof resp.u};
    int sent = 0;
    // Nobody reads the far end, so the socket fills until some of an answer has to stay in
    // answers_. The call still returns the full size, because a queued answer counts as sent.
    while (!answers_.waiting()) {  // until the socket is full
        // The first payload byte numbers the answers modulo 256, so number 300 carries 44; the
        // check on arrival makes the same cast.
        resp.u.raw[0] = (uint8_t)sent++;
        ASSERT_EQ(size, send_resp(near_, resp, answers_));
    }
    int queued = 0;
    int n;
    auto lines = without_source_lines(logged([&] {
        for (;;) {
            resp.u.raw[0] = (uint8_t)(sent + queued);
            if ((n = send_resp(near_, resp, answers_)) < 0) break;
            ++queued;
        }
    }));
    EXPECT_EQ(ENOBUFS, errno);
    // One fewer than the quotient is allowed because the answer that ended the first loop already
    // takes up part of the queue, though it is counted in sent.
    EXPECT_GE(queued, 16 * 1024 / size - 1) << "up to 16 KiB of answers wait, whole records only";
    EXPECT_LE(queued, 16 * 1024 / size);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(fmt("ERROR[RIGMAN-UTILS]: send_resp(N), write_all failed, fd=%d, resp.h.id=0x8123, err=105", near_),
              lines[0]);

    // The peer takes them all, in order, as the queue is flushed.
    int next = 0;
    // Flushing and reading alternate because room appears only as the peer takes records. The
    // refused answer was never added to queued, so it is not expected here.
    while (next < sent + queued) {
        ASSERT_TRUE(answers_.flush(near_));
        resp_t got{};
        ASSERT_EQ(size, recv_resp(far_, got));
        EXPECT_EQ((uint8_t)next, got.u.raw[0]);
        ++next;
    }
    EXPECT_FALSE(answers_.waiting());
}

// The far end plays a daemon that answers the goodbye with the given records.
class Goodbye : public Framing {
protected:
    // Called before the goodbye is said, so the answer already waits in the socket. With a size
    // above 4, zero bytes follow the flags.
    void answer(uint32_t id, uint32_t flags, uint32_t size = 4) {
        resp_t resp{};
        resp.h = {id, size};
        resp.u.shutdown.flags = flags;
        ASSERT_LT(0, send_resp(far_, resp));
    }
    // Says goodbye on near_ and returns the plain log; near_ must end closed.
    std::vector<std::string> say_goodbye() {
        // The result is -1 after a good exchange too, so only the log tells how it went.
        auto lines = logged([&] { EXPECT_EQ(-1, disconnect_from_daemon(near_)); });
        // F_GETFD fails on a closed descriptor, which shows that the call closed it itself.
        EXPECT_EQ(-1, fcntl(near_, F_GETFD));
        // The number is kept for the expected log lines, while near_ becomes -1 so that hang_up()
        // does not close it again.
        fd_ = near_;
        near_ = -1;
        return without_source_lines(lines);
    }
    std::string done() { return fmt("DEBUG[RIGMAN-UTILS]: disconnect_from_daemon: fd=%d", fd_); }
    int fd_ = -1;
};

TEST_F(Goodbye, SendsShutdownAndSkipsLateAnnouncements) {
    answer(0x810D, 0, 64);  // a monitor announcement still on its way
    answer(REQ_ID_SHUTDOWN, 0);
    auto lines = say_goodbye();
    EXPECT_EQ((std::vector<std::string>{
                  fmt("ERROR[RIGMAN-UTILS]: disconnect_from_daemon(N): fd=%d, resp.h.id = 0x810D, unexpected value",
                      fd_),
                  done(),
              }),
              lines);
    // The goodbye can still be read after near_ is closed: 8 header bytes and 4 of flags.
    req_t req;
    EXPECT_EQ(12, recv_req(far_, req));
    EXPECT_EQ(REQ_ID_SHUTDOWN, req.h.id);
    EXPECT_EQ(0u, req.u.shutdown.flags);
}

TEST_F(Goodbye, EveryFailureStillClosesTheDescriptor) {
    answer(REQ_ID_SHUTDOWN, 7);
    auto lines = say_goodbye();  // before done(), which names the descriptor it closed
    EXPECT_EQ((std::vector<std::string>{
                  "ERROR[RIGMAN-UTILS]: disconnect_from_daemon(N): resp.u.shutdown.flags = 7, unexpected value",
                  done()}),
              lines);

    reconnect();
    std::thread peer([&] {  // reads the goodbye, then hangs up without answering
        req_t req;
        recv_req(far_, req);
        // shutdown() ends the stream but leaves far_ open, so the fixture remains the one that
        // closes it. The goodbye is read first because hanging up with data unread could turn the
        // end of stream into a reset.
        shutdown(far_, SHUT_RDWR);
    });
    lines = say_goodbye();
    peer.join();
    EXPECT_EQ((std::vector<std::string>{"ERROR[RIGMAN-UTILS]: disconnect_from_daemon(N): recv_resp failed", done()}),
              lines);

    reconnect();
    close_far();
    lines = say_goodbye();
    // The first two lines come from the failed send, the third from the disconnect itself and the
    // last from the close.
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("ERROR[RIGMAN-UTILS]: disconnect_from_daemon(N): send_req(REQ_ID_SHUTDOWN) failed", lines[2]);
    EXPECT_EQ(done(), lines[3]);
}

// Connections to the daemon's socket in the test's simulated root.
class DaemonSocket : public SimTest {};

TEST_F(DaemonSocket, ConnectFailsWithoutDaemon) {
    // 2 is ENOENT: there is no socket file to connect to.
    auto lines = without_source_lines(logged([] { EXPECT_EQ(-1, connect_to_daemon()); }));
    EXPECT_EQ((std::vector<std::string>{"ERROR[RIGMAN-UTILS]: connect_to_daemon(N), connect failed, err=2",
                                        "DEBUG[RIGMAN-UTILS]: connect_to_daemon: fd=-1"}),
              lines);
    EXPECT_EQ(-1, get_fd_rigman());  // and this thread's slot stays empty
}

TEST_F(DaemonSocket, EachThreadKeepsOneConnectionAndSaysGoodbyeAtItsEnd) {
    FakeDaemon daemon;
    std::vector<uint32_t> seen;
    // The starting values here and below are no valid results and differ from each other, so a
    // body that never ran cannot pass the checks.
    int after = -2;
    daemon.serve([&](int fd) {
        req_t req;
        if (recv_req(fd, req) > 0) seen.push_back(req.h.id);  // sent when the thread ends
        resp_t resp{};
        resp.h = {REQ_ID_SHUTDOWN, 4};
        send_resp(fd, resp);
        after = recv_req(fd, req);
    });
    int first = -2, again = -3;
    std::thread user([&] {
        first = get_fd_rigman();
        again = get_fd_rigman();
    });
    // The user thread must end first, since its end sends the goodbye the daemon is waiting for.
    // seen and after are read only once the daemon is joined too.
    user.join();
    daemon.join();
    EXPECT_LE(0, first);
    EXPECT_EQ(first, again);
    EXPECT_EQ(std::vector<uint32_t>{REQ_ID_SHUTDOWN}, seen);
    EXPECT_EQ(0, after) << "the connection is closed after the goodbye";
}

}  // namespace
