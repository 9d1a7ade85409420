// Framing of the records on the daemon's UNIX stream socket, shared by the
// client, the daemon and other programs that send requests.
#pragma once
#include <string>
#include <sys/un.h>

#include "outbox.h"
#include "protocol.h"

namespace __rigman_detail__ {

// The socket's system path, "/var/rigman_mq".
extern const char* message_queue_name;

// The socket address of path: zeroed, AF_UNIX, the path cut to 107 characters.
// Passed with its full size to connect and bind.
sockaddr_un socket_address(const std::string& path);
// The address of the daemon's socket on this system.
sockaddr_un daemon_address();
// Whether that address holds the socket's whole path. When it does not (a
// simulated root too long), a line on standard error says so, and nothing
// binds or connects it: the path cut short could be another daemon's.
bool daemon_path_fits();

// A connected descriptor, or -1 (with ENAMETOOLONG when the path does not fit).
int connect_to_daemon();
// Says goodbye, closes fd whatever happens, and returns -1.
int disconnect_from_daemon(int fd);

// len on success, a negative value on failure (errno set).
int write_all(int fd, const unsigned char* buf, int len);

// 8 + payload size on success, -1 on failure. A record whose payload_size does
// not fit its union is refused. A record leaves in one write.
int send_req(int fd, const req_t& req);
int send_resp(int fd, const resp_t& resp);
// The daemon's send, which never waits: what the peer does not take at once
// waits in the connection's answers (see outbox).
int send_resp(int fd, const resp_t& resp, outbox& answers);

// 8 + payload size; 0 when the peer has closed; -1 on failure, including a
// partial record and a payload_size that does not fit the union. They wait for
// the whole record.
int recv_req(int fd, req_t& req);
int recv_resp(int fd, resp_t& resp);
// As recv_resp, but end of stream and an id other than expected.id are -1.
int recv_resp(int fd, const resp_id_t& expected, resp_t& resp);

// What has arrived so far of a record, kept between reads.
template <typename R>
struct partial_record {
    R r;
    uint32_t have = 0;  // bytes of header and payload
};
using partial_req = partial_record<req_t>;

// Takes what a connection holds of its next request, never waiting: as
// recv_req once part.r is whole (part then starts over); -1 with errno EAGAIN,
// nothing logged, while more must come.
int recv_req_part(int fd, partial_req& part);
// Gives up a request that stopped coming in: logged with the bytes that came,
// -1 with errno ETIMEDOUT.
int recv_req_overdue(int fd, const partial_req& part);

// send_req, then recv_resp with the expected id.
int req_resp(int fd, const req_t& req, const resp_id_t& expected, resp_t& resp);

// This thread's own connection, opened on first use and closed with a goodbye
// when the thread ends; -1 when the daemon cannot be reached.
int get_fd_rigman();
void cleanup_fd_rigman(int* slot);

}  // namespace __rigman_detail__
