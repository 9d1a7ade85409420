// What a raw peer of the daemon sees: answers within a bound, a connection
// closed without an answer, the bytes a socket takes without waiting.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "framing.h"

// Whether the daemon closed fd without sending anything (reset when it left
// bytes unread).
inline bool closed_without_answer(int fd) {
    char byte;
    ssize_t n = recv(fd, &byte, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

// A record of an id the daemon does not know, on a fresh connection fd:
// whether the daemon closed it without an answer (and logged it). fd is
// closed.
inline bool refused_unknown_record(int fd) {
    if (fd < 0) return false;
    const __rigman_detail__::header_t bad = {0x777, 0};
    send(fd, &bad, sizeof bad, MSG_NOSIGNAL);
    const bool refused = closed_without_answer(fd);
    close(fd);
    return refused;
}

// A temperature request on connection fd, answered; fd stays open. The
// bound only ends a hang: it leaves room for an emulator on a loaded machine.
inline bool answers_temperature(int fd) {
    if (fd < 0) return false;
    timeval limit = {20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    __rigman_detail__::req_t req = {};
    req.h = {0x123, 4};
    __rigman_detail__::resp_t resp = {};
    return __rigman_detail__::req_resp(fd, req, __rigman_detail__::resp_id_t{0x8123}, resp) == 24;
}

// The same on a fresh connection fd, which it closes.
inline bool served(int fd) {
    const bool answered = answers_temperature(fd);
    if (fd >= 0) close(fd);
    return answered;
}

// Sends what the socket takes without waiting; the bytes sent.
inline size_t send_what_fits(int fd, const std::vector<uint8_t>& bytes) {
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n > 0 ? (size_t)n : 0;
}

// Whether the daemon has dropped fd: end of stream (or reset) once what it
// sent before is read.
inline bool dropped(int fd) {
    timeval limit = {20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buf[4096];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
        if (n < 0) return false;
    }
}

// A record's bytes, cut to its first keep.
inline std::vector<uint8_t> record_bytes(uint32_t id, uint32_t payload_size, size_t keep) {
    std::vector<uint8_t> bytes(8 + payload_size);
    memcpy(bytes.data(), &id, 4);
    memcpy(bytes.data() + 4, &payload_size, 4);
    bytes.resize(keep);
    return bytes;
}

// n temperature requests, pipelined.
inline std::vector<uint8_t> temperature_requests(int n) {
    std::vector<uint8_t> many;
    for (int i = 0; i < n; ++i) {
        std::vector<uint8_t> one = record_bytes(0x123, 4, 12);
        many.insert(many.end(), one.begin(), one.end());
    }
    return many;
}

// Requests whose answers a peer never reads, more than any queue holds.
inline std::vector<uint8_t> unread_requests() { return temperature_requests(20000); }
