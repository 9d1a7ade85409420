// Load on one running daemon: monitors that ask for format announcements,
// then many clients at once, each connected before the first is answered,
// each asking for one input's format and saying goodbye. Counts every answer
// and prints the time from the first client's connection to the last answer.
// Stalled peers, each of which sends one byte of a request and stops, come
// first; one more client, connected after all the others, is timed from its
// connection to its answer.
// Usage: load_clients SOCKET CLIENTS MONITORS [STALLED]
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The goodbye has the same id in both directions. The other answers carry the request's id with
// 0x8000 added, so 0x102 is answered by 0x8102.
const uint32_t kGoodbye = 1, kInputFormat = 0x102, kMonitor = 0x10D;
const uint32_t kAnnouncement = 0x810D, kInputFormatAnswer = 0x8102;
const int kInputs = 4;  // WREN4HDMI_V14

struct Header {
    uint32_t id, payload_size;
};

// Does not return without a connected socket, so callers need no check. The zeroed address and the
// copy of one byte less than the field keep the path terminated; a longer path is cut.
int connect_to(const char* path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
    if (fd >= 0 && connect(fd, (const sockaddr*)&addr, sizeof addr) == 0) return fd;
    perror("connect");
    exit(1);
}

// Sends twelve bytes: the id, a payload size of 4 and one payload word, in the host's byte order.
// MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end the
// program without a message.
void send_request(int fd, uint32_t id, uint32_t word) {
    unsigned char rec[12];
    Header h = {id, 4};
    memcpy(rec, &h, 8);
    memcpy(rec + 8, &word, 4);
    if (send(fd, rec, sizeof rec, MSG_NOSIGNAL) != (ssize_t)sizeof rec) {
        perror("send");
        exit(1);
    }
}

// One response's id; 0 when the stream ended or broke.
uint32_t recv_response(int fd) {
    Header h;
    unsigned char payload[80];
    // MSG_WAITALL blocks until the whole header is there, so a split response is still read as
    // one. The size is checked before the payload is read, since a larger one would overrun the
    // 80-byte buffer.
    if (recv(fd, &h, sizeof h, MSG_WAITALL) != (ssize_t)sizeof h || h.payload_size > sizeof payload) return 0;
    if (recv(fd, payload, h.payload_size, MSG_WAITALL) != (ssize_t)h.payload_size) return 0;
    return h.id;
}

// A client goes from kAsked to kSaidGoodbye to kDone. A response that does not fit its state, or a
// broken stream, leads to kFailed.
enum State { kAsked, kSaidGoodbye, kDone, kFailed };

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: load_clients SOCKET CLIENTS MONITORS [STALLED]\n");
        return 2;
    }
    const char* path = argv[1];
    const int clients = atoi(argv[2]), monitors = atoi(argv[3]), stalled = argc == 5 ? atoi(argv[4]) : 0;

    // Monitors take the first places and clients follow, so entry i is client i - monitors: with 4
    // monitors, entry 6 is client 2. The loop below relies on this order.
    std::vector<pollfd> fds;
    for (int m = 0; m < monitors; ++m) {
        fds.push_back({connect_to(path), POLLIN, 0});
        send_request(fds.back().fd, kMonitor, 0);
    }
    std::vector<int> stalls;
    // These sockets stay open until the end but are not put in fds, so nothing is read from them.
    for (int s = 0; s < stalled; ++s) {
        stalls.push_back(connect_to(path));
        if (send(stalls.back(), "", 1, MSG_NOSIGNAL) != 1) perror("send");
    }
    Clock::time_point start = Clock::now();
    std::vector<State> state(clients, kAsked);
    // Nothing is read in this loop, so answers that come early wait in their sockets. The inputs
    // are asked for in turn: client 5 asks for input 1.
    for (int c = 0; c < clients; ++c) {
        fds.push_back({connect_to(path), POLLIN, 0});
        send_request(fds.back().fd, kInputFormat, (uint32_t)(c % kInputs));
    }
    Clock::time_point asked = Clock::now();
    int another = connect_to(path);
    send_request(another, kInputFormat, 0);
    // This read blocks, so the poll loop starts only after the extra client has its answer or has
    // lost its connection.
    const bool another_answered = recv_response(another) == kInputFormatAnswer;
    const double another_wait = std::chrono::duration<double>(Clock::now() - asked).count();
    close(another);

    std::vector<int> announced(monitors, 0);
    int finished = 0, answered = 0, goodbyes = 0, announcements = 0;
    Clock::time_point last_answer = start;
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
    // With no monitors this is true at once, and the loop then waits for the clients alone.
    auto monitors_done = [&] {
        for (int a : announced)
            if (a < kInputs) return false;
        return true;
    };
    while ((finished < clients || !monitors_done()) && Clock::now() < deadline) {
        // The timeout of one second brings the loop back to its deadline check even when nothing
        // arrives.
        if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            // A hang-up or an error is let through as well, so that recv_response returns 0 and
            // the entry is closed. Closed entries hold -1, which poll ignores.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // One response is taken per entry and pass. If more are waiting, the next poll reports
            // the socket again.
            uint32_t id = recv_response(fds[i].fd);
            if (i < (size_t)monitors) {
                if (id == kAnnouncement) {
                    ++announced[i];
                    ++announcements;
                } else {
                    fprintf(stderr, "monitor %zu: response 0x%X\n", i, id);
                    close(fds[i].fd);
                    fds[i].fd = -1;
                }
                continue;
            }
            State& s = state[i - monitors];
            if (s == kAsked && id == kInputFormatAnswer) {
                ++answered;
                send_request(fds[i].fd, kGoodbye, 0);
                s = kSaidGoodbye;
                continue;
            }
            if (s == kSaidGoodbye && id == kGoodbye) {
                ++goodbyes;
                s = kDone;
            } else {
                // A failed client counts as finished too, otherwise the loop would wait for it
                // until the deadline.
                s = kFailed;
            }
            // Reached only when a client is done or has failed, so the time printed covers the
            // goodbyes and not just the formats.
            last_answer = Clock::now();
            ++finished;
            close(fds[i].fd);
            fds[i].fd = -1;
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    for (int fd : stalls) close(fd);

    double seconds = std::chrono::duration<double>(last_answer - start).count();
    printf("%d clients: %d answered, %d goodbyes answered\n", clients, answered, goodbyes);
    printf("%d monitors: %d announcements (%d expected)\n", monitors, announcements, monitors * kInputs);
    printf("time from the first connection to the last answer: %.3f s (%.0f clients/s)\n", seconds,
           seconds > 0 ? clients / seconds : 0.0);
    printf("another client, with %d stalled peers: %s after %.3f s\n", stalled,
           another_answered ? "answered" : "NOT answered", another_wait);
    // The announcements must match exactly, so one too many fails the run as one too few does. Two
    // monitors must get 8.
    return another_answered && answered == clients && goodbyes == clients && announcements == monitors * kInputs ? 0 : 1;
}
