/* The least a client of the daemon can do, to compare rigman's own client
 * with: connect, send one temperature request (0x123), read the answer, say
 * goodbye (id 1) and read its answer. Usage: min_client SOCKET_PATH */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static int exchange(int fd, uint32_t id, uint32_t expected) {
    uint32_t req[3] = {id, 4, 0};
    unsigned char resp[88];
    uint32_t head[2];
    size_t got = 0, want = 8;
    if (send(fd, req, sizeof req, MSG_NOSIGNAL) != (ssize_t)sizeof req) return -1;
    while (got < want) {
        ssize_t n = read(fd, resp + got, want - got);
        if (n <= 0) return -1;
        got += (size_t)n;
        if (got == 8) {
            memcpy(head, resp, sizeof head);
            if (head[1] > sizeof resp - 8) return -1;
            want = 8 + head[1];
        }
    }
    return head[0] == expected ? 0 : -1;
}

int main(int argc, char** argv) {
    struct sockaddr_un addr;
    int fd, rc;
    if (argc != 2) {
        fprintf(stderr, "usage: %s SOCKET_PATH\n", argv[0]);
        return 2;
    }
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, argv[1], sizeof addr.sun_path - 1);
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) return 1;
    rc = exchange(fd, 0x123, 0x8123) || exchange(fd, 1, 1);
    close(fd);
    return rc;
}
