#!/usr/bin/env bash
# A test process ended while a daemon test runs leaves nothing behind: within
# a few seconds no process carries its TMPDIR or the roots made in it, and
# that TMPDIR is empty.
#   killed_test_process.sh HOW FILTER [EMULATOR...] E2E_TESTS
# HOW: killed (SIGKILL to the test process alone), interrupted (SIGINT to its
# process group, as Ctrl-C in a terminal) or hung-up (SIGHUP to its process
# group, as a closed terminal). FILTER: the tests, run again and again until
# one of them serves a root.
. "$(dirname "$0")/test_process_end.sh"

case $1 in
    killed) signal=KILL to=process ;;
    interrupted) signal=INT to=group ;;
    hung-up) signal=HUP to=group ;;
    *) fail "usage: killed_test_process.sh killed|interrupted|hung-up FILTER [EMULATOR...] E2E_TESTS" ;;
esac
filter=$2
shift 2

start_test_process "$@" --gtest_filter="$filter" --gtest_repeat=1000

# Whether a scripts/sim_board runs for the test: one that has yet to hand
# its daemon over would still clean up after itself.
sim_board_runs() {
    local pid
    for pid in $(carriers); do
        tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q '/scripts/sim_board ' && return 0
    done
    return 1
}

# Once a daemon serves, wherever in TMPDIR its root is, and no script is
# starting one. The test process is stopped to look: a socket still there
# then (a test removes its roots only once its daemon has ended) shows that
# the signal comes during a test.
socket=
for _ in $(seq 1200); do
    socket=$(find "$tmp" -name rigman_mq -type s -print -quit 2>/dev/null)
    if [ -n "$socket" ]; then
        kill -STOP "$test_pid"
        [ -S "$socket" ] && ! sim_board_runs && break
        kill -CONT "$test_pid"
        socket=
    fi
    kill -0 "$test_pid" 2>/dev/null || fail "the tests ended before a daemon served a root"
    sleep 0.05
done
[ -n "$socket" ] || fail "no daemon served a root within 60 s"
end_test_process "$signal" "$to"
echo "SIG$signal to the test $to while $socket existed"

expect_left_only
