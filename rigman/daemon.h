// The daemon role of rigman: serves the board on the UNIX socket.
#pragma once
#include <csignal>
#include <vector>

// Returns at once in the process that started it (the service goes on in a
// child), and in the child when the service ends.
void run_daemon();

namespace __rigman_detail__ {

struct daemon_client;

// The live connections in order of acceptance; the daemon owns them.
extern std::vector<daemon_client*> clients;

// Set by the signal handler; ends the loop.
extern volatile sig_atomic_t s_quit;

// From the environment at start: the transition log of the format monitor,
// and the tick period in milliseconds.
extern bool TARN_RIGMAN_SHOW_MORE_FORMAT_INFO;
extern int TARN_RIGMAN_POLLING_DURATION;

// SIGTERM, SIGINT and SIGHUP: records the signal and sets s_quit.
void sig_handler(int signo);

// One tick: the board's idle work, then every connection's.
void daemon_tick();

}  // namespace __rigman_detail__
