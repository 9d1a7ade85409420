#!/usr/bin/env bash
# A test process that ends during a test leaves nothing behind, whatever
# tells its watcher so:
#   watched_test_process.sh CASE [EMULATOR...] WATCHED_TEST_PROCESS
# CASE:
#   forked     killed while a child it forked holds its end of the watcher's
#              socket: only the process's end tells
#   nopidfd    killed where pidfd_open is refused: only the socket's end tells
#   told-late  killed while its watcher, stopped, has yet to read the root the
#              test told it of just before
#   kept       aborted (as a sanitizer aborts it) with
#              RIGMAN_KEEP_FAILED_ROOTS=1: its program is ended, its root kept
#              and named
. "$(dirname "$0")/test_process_end.sh"

signal=KILL stop= keep=0
case $1 in
    forked | nopidfd) ;;
    told-late) stop=1 ;;
    kept) signal=ABRT keep=1 ;;
    *) fail "usage: watched_test_process.sh forked|nopidfd|told-late|kept [EMULATOR...] WATCHED_TEST_PROCESS" ;;
esac
export WATCHED_CASE=$1 GATE=$work RIGMAN_KEEP_FAILED_ROOTS=$keep
shift

# Until the test writes file work/$1, for at most 60 s.
await() {
    for _ in $(seq 1200); do
        [ -s "$work/$1" ] && return 0
        kill -0 "$test_pid" 2>/dev/null || fail "the test process ended before its test wrote $1"
        sleep 0.05
    done
    fail "the test did not write $1 within 60 s"
}

start_test_process "$@"
await at

# The test process's watcher: by now the one other process that carries work
# (the pipe's reader aside).
watcher=
if [ -n "$stop" ]; then
    others=()
    for pid in $(carriers); do
        [ "$pid" = "$test_pid" ] || [ "$pid" = "$reader_pid" ] || others+=("$pid")
    done
    [ ${#others[@]} -eq 1 ] || fail "not one watcher but: ${others[*]}"
    watcher=${others[0]}
    kill -STOP "$watcher"
fi
: >"$work/go"
await ready
root=$(<"$work/ready")
end_test_process "$signal" process
[ -n "$watcher" ] && kill -CONT "$watcher"
echo "SIG$signal to the test process once it had made $root"

if [ "$keep" = 1 ]; then
    expect_left_only "$root"
    grep -qxF "simulated root kept: $root" "$work/output" || fail "the kept root was not named: $(<"$work/output")"
else
    expect_left_only
fi
