// The daemon role of rigman: serves the board on the UNIX socket.
#pragma once

// Returns at once in the process that started it (the service goes on in a
// child), and in the child when the service ends.
void run_daemon();
