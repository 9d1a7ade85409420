# Shell functions shared by scripts/demo, scripts/sim_board, bench/footprint,
# bench/daemon_load and bench/accept_cost (source this): a fresh simulated
# board, and the rigman daemon started on it and stopped. Expects the sim build
# (rigman, simroot and siminput) in SIM_BUILD, else in build/sim.

SIM_BUILD=${SIM_BUILD:-build/sim}
RIGMAN=$SIM_BUILD/rigman/rigman
SIMROOT=$SIM_BUILD/boardsim/simroot
SIMINPUT=$SIM_BUILD/boardsim/siminput

# Sets variable $1 to path $2 made absolute: a relative path is taken from
# the working directory (scripts/sim_board takes TMPDIR so before it changes
# directory: a relative TMPDIR names a directory from where the user is).
absolute() {
    if [[ $2 == /* ]]; then printf -v "$1" %s "$2"; else printf -v "$1" %s "$PWD/$2"; fi
}

# A fresh simulated root (a new directory in $TMPDIR, else /tmp) for board
# line $1 and optional sub-board line $2, fitted as that board is; exported as
# RIGMAN_SIM_ROOT. Else the reason shown, nothing left and status 1.
sim_board() {
    local tmp=${TMPDIR:-/tmp}
    RIGMAN_SIM_ROOT=
    if [ ! -d "$tmp" ]; then
        echo "${TMPDIR:+TMPDIR=}$tmp is no directory: a simulated root is made in one" >&2
        return 1
    fi
    RIGMAN_SIM_ROOT=$(mktemp -d "$tmp/rigman-sim.XXXXXX") || return 1
    export RIGMAN_SIM_ROOT
    "$SIMROOT" "$RIGMAN_SIM_ROOT" "$@" >/dev/null && return 0
    # simroot said why (a root too long for the daemon's socket path, say).
    rm -rf "$RIGMAN_SIM_ROOT"
    RIGMAN_SIM_ROOT=
    return 1
}

# What the simulated MCU reports of board input $1 (0-3): lines per field,
# width, rate, flags (bit 0 interlaced, bit 1 rate x 1000/1001).
sim_input() {
    "$SIMINPUT" "$@"
}

# The pid of the process that listens on the daemon's socket.
daemon_pid() {
    local inode fd
    # A socket's path is the rest of its line after seven fields, blanks and
    # all; it comes through the environment, as awk -v would read its
    # backslashes as escapes.
    inode=$(SOCK="$RIGMAN_SIM_ROOT/var/rigman_mq" awk '$4 == "00010000" {
        path = $0
        sub(/^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ /, "", path)
        if (path == ENVIRON["SOCK"]) { print $7; exit }
    }' /proc/net/unix)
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
    # minute has passed, should it hang). The client runs apart, so that a
    # signal trapped by the caller is taken at once, not after the wait.
    local asked=$RIGMAN_SIM_ROOT/board_type.answer
    TARN_LOG_LEVEL=4 timeout 60 "$RIGMAN" --board_type >"$asked" 2>&1 </dev/null &
    CLIENT_PID=$!
    wait "$CLIENT_PID" || true
    CLIENT_PID=
    answer=$(<"$asked")
    rm -f "$asked"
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

# SIGTERM to the daemon, then waits until it has ended, $1 seconds at the
# most (else 5); status 1 when it has not ended by then.
stop_daemon() {
    [ -n "${DAEMON_PID:-}" ] || return 0
    local pid=$DAEMON_PID
    DAEMON_PID=
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq $((${1:-5} * 20))); do
        ended "$pid" && return 0
        sleep 0.05
    done
    ended "$pid"
}

# Stops the daemon and removes the simulated root.
sim_cleanup() {
    stop_daemon || true
    if [ -n "${RIGMAN_SIM_ROOT:-}" ]; then rm -rf "$RIGMAN_SIM_ROOT"; fi
}

# What scripts/sim_board serves: the board of lines $@ and a daemon that
# answers on it; else the reason shown, the root removed and status 1.
# Interrupted meanwhile (SIGINT, SIGTERM, SIGHUP), it stops the client and the
# daemon it started, removes the root, says so and ends the caller with status
# 128 + the signal's number.
serve_board() {
    # Only what this run makes is stopped and removed: not a root that the
    # caller's environment names.
    RIGMAN_SIM_ROOT= DAEMON_PID= CLIENT_PID=
    trap 'interrupted_start INT 130' INT
    trap 'interrupted_start TERM 143' TERM
    trap 'interrupted_start HUP 129' HUP
    local status=0
    if ! sim_board "$@"; then
        status=1  # it said why, and left nothing
    elif ! start_daemon; then
        echo "no daemon serves a simulated $*; its root $RIGMAN_SIM_ROOT is removed" >&2
        sim_cleanup
        status=1
    fi
    trap - INT TERM HUP
    return "$status"
}

# serve_board's end on signal $1 (status $2). The daemon may have no name yet:
# it is the one that holds the root's socket, which it binds before it starts.
interrupted_start() {
    trap '' INT TERM HUP  # the clean-up runs to its end
    if [ -n "$CLIENT_PID" ]; then kill -TERM "$CLIENT_PID" 2>/dev/null || true; fi
    if [ -z "$DAEMON_PID" ] && [ -n "$RIGMAN_SIM_ROOT" ]; then DAEMON_PID=$(daemon_pid) || DAEMON_PID=; fi
    sim_cleanup
    if [ -n "$RIGMAN_SIM_ROOT" ]; then
        echo "interrupted by SIG$1: the daemon it started is stopped, its root $RIGMAN_SIM_ROOT removed" >&2
    else
        echo "interrupted by SIG$1 before it made a root" >&2
    fi
    exit "$2"
}
