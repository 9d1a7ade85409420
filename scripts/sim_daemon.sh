# Shell functions shared by scripts/demo, scripts/sim_board, bench/footprint,
# bench/daemon_load and bench/accept_cost (source this): a fresh simulated
# board, and the rigman daemon started on it and stopped. Expects the sim build
# (rigman, simroot and siminput) in SIM_BUILD, else in build/sim.

SIM_BUILD=${SIM_BUILD:-build/sim}
RIGMAN=$SIM_BUILD/rigman/rigman
SIMROOT=$SIM_BUILD/boardsim/simroot
SIMINPUT=$SIM_BUILD/boardsim/siminput

# A fresh simulated root for board line $1 and optional sub-board line $2,
# fitted as that board is; exported as RIGMAN_SIM_ROOT.
sim_board() {
    RIGMAN_SIM_ROOT=$(mktemp -d /tmp/rigman-sim.XXXXXX)
    export RIGMAN_SIM_ROOT
    "$SIMROOT" "$RIGMAN_SIM_ROOT" "$@" >/dev/null
}

# What the simulated MCU reports of board input $1 (0-3): lines per field,
# width, rate, flags (bit 0 interlaced, bit 1 rate x 1000/1001).
sim_input() {
    "$SIMINPUT" "$@"
}

# The pid of the process that listens on the daemon's socket.
daemon_pid() {
    local sock="$RIGMAN_SIM_ROOT/var/rigman_mq" inode fd
    inode=$(awk -v p="$sock" '$8 == p && $4 == "00010000" { print $7; exit }' /proc/net/unix)
    [ -n "$inode" ] || return 1
    fd=$(find /proc/[0-9]*/fd -maxdepth 1 -lname "socket:\[$inode\]" 2>/dev/null | head -n 1)
    [ -n "$fd" ] || return 1
    fd=${fd#/proc/}
    echo "${fd%%/*}"
}

# Starts the daemon (its log in $1, else $RIGMAN_SIM_ROOT/daemon.log) and sets
# DAEMON_PID once it has answered a client. The daemon keeps none of the
# caller's standard descriptors: a pipe that reads the caller's output ends
# with the caller.
start_daemon() {
    local log=${1:-$RIGMAN_SIM_ROOT/daemon.log} answer
    "$RIGMAN" --daemon </dev/null >"$log" 2>&1
    # The service holds the socket from the start: a client waits until the
    # service answers it, or until it quits on a board it cannot serve (or a
    # minute has passed, should it hang).
    answer=$(TARN_LOG_LEVEL=4 timeout 60 "$RIGMAN" --board_type 2>&1 </dev/null) || true
    if [[ $answer == *"TARN_BOARD_TYPE = 0x"* ]] && DAEMON_PID=$(daemon_pid); then return 0; fi
    # One that is left without answering is stopped with the root.
    DAEMON_PID=$(daemon_pid) || true
    echo "the daemon answered no client; its log:" >&2
    [ -f "$log" ] && cat "$log" >&2
    return 1
}

# Whether process $1 has ended (a zombie that nobody reaps counts as ended).
ended() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}

# SIGTERM to the daemon, then waits until it has ended.
stop_daemon() {
    [ -n "${DAEMON_PID:-}" ] || return 0
    kill -TERM "$DAEMON_PID" 2>/dev/null || true
    for _ in $(seq 100); do
        ended "$DAEMON_PID" && break
        sleep 0.05
    done
    DAEMON_PID=
}

# Stops the daemon and removes the simulated root.
sim_cleanup() {
    stop_daemon
    [ -n "${RIGMAN_SIM_ROOT:-}" ] && rm -rf "$RIGMAN_SIM_ROOT"
}

# What scripts/sim_board serves: the board of lines $@ and a daemon that
# answers on it; else the reason shown, the root removed and status 1.
serve_board() {
    if sim_board "$@" && start_daemon; then return 0; fi
    echo "no daemon serves a simulated $*; its root $RIGMAN_SIM_ROOT is removed" >&2
    sim_cleanup
    return 1
}
