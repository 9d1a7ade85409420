# Shell functions shared by scripts/demo, scripts/sim_board and
# bench/footprint (source this): a fresh simulated board, and the rigman
# daemon started on it and stopped. Expects the sim build in build/sim (rigman,
# simroot and siminput).

RIGMAN=build/sim/rigman/rigman
SIMROOT=build/sim/boardsim/simroot
SIMINPUT=build/sim/boardsim/siminput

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

# Starts the daemon (its log in $1, else $RIGMAN_SIM_ROOT/daemon.log) and sets DAEMON_PID.
start_daemon() {
    "$RIGMAN" --daemon >"${1:-$RIGMAN_SIM_ROOT/daemon.log}"
    for _ in $(seq 100); do
        DAEMON_PID=$(daemon_pid) && return 0
        sleep 0.05
    done
    echo "the daemon did not start:" >&2
    cat "$RIGMAN_SIM_ROOT/daemon.log" >&2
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
