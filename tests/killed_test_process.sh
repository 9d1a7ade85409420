#!/usr/bin/env bash
# A test process killed outright (SIGKILL) while a test runs leaves nothing
# behind: within a few seconds no process carries its TMPDIR or the roots made
# in it, and that TMPDIR is empty.
#   killed_test_process.sh [EMULATOR...] E2E_TESTS
# Whatever happens, it ends the processes that carry its own fresh TMPDIR and
# removes that directory.
set -uo pipefail

# Short, as a root's socket path must fit.
tmp=$(mktemp -d /tmp/rigman-killed.XXXXXX) || exit 1
test_pid=

# Whether the NUL-separated entries of file $1 name the TMPDIR or a path in it.
names_tmp() {
    local entry
    while IFS= read -r -d '' entry; do
        [[ $entry == *"$tmp" || $entry == *"$tmp/"* ]] && return 0
    done 2>/dev/null <"$1"
    return 1
}

# The pids of the processes, other than this script's, that carry the TMPDIR.
carriers() {
    local dir pid
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] && continue
        if names_tmp "$dir/environ" || names_tmp "$dir/cmdline"; then echo "$pid"; fi
    done
}

clean_up() {
    [ -n "$test_pid" ] && kill -KILL "$test_pid" 2>/dev/null
    local pid
    for pid in $(carriers); do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$tmp"
}
trap clean_up EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# A daemon test, again and again, so that one runs whenever it is killed.
TMPDIR=$tmp "$@" --gtest_filter='FpgaUpdateMode.*' --gtest_repeat=1000 >/dev/null 2>&1 &
test_pid=$!

shopt -s nullglob dotglob
sockets=()
for _ in $(seq 1200); do
    sockets=("$tmp"/rigsim.*/var/rigman_mq)
    [ ${#sockets[@]} -gt 0 ] && break
    kill -0 "$test_pid" 2>/dev/null || fail "the tests ended before a daemon served a root"
    sleep 0.05
done
[ ${#sockets[@]} -gt 0 ] || fail "no daemon served a root within 60 s"
kill -KILL "$test_pid"
wait "$test_pid" 2>/dev/null
test_pid=
echo "killed the test process while ${sockets[0]} existed"

for _ in $(seq 100); do
    left=$(carriers)
    files=("$tmp"/*)
    [ -z "$left" ] && [ ${#files[@]} -eq 0 ] && exit 0
    sleep 0.1
done
for pid in $left; do
    echo "still running: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
done
for file in "${files[@]}"; do echo "still there: $file" >&2; done
fail "the killed test process left these behind"
