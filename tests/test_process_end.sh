# Sourced by the scripts that end a test process during a test and check
# that it leaves nothing behind: the test process's TMPDIR is tmp in work
# (short, as a root's socket path must fit).
. "$(dirname "${BASH_SOURCE[0]}")/work_directory.sh"
tmp=$work/tmp
mkdir "$tmp" || exit 1
# Whatever the run around keeps, the test process keeps roots only where a
# case asks.
export RIGMAN_KEEP_FAILED_ROOTS=0

# Runs the test process, its arguments "$@", with TMPDIR=tmp in a session of
# its own, its output read through a pipe (as ctest reads it) into
# work/output; sets test_pid and reader_pid. Both take the signals' default
# actions, as in a terminal (a script ignores SIGINT in what it starts in the
# background).
start_test_process() {
    mkfifo "$work/pipe" || fail "no pipe"
    env --default-signal cat "$work/pipe" >"$work/output" &
    reader_pid=$!
    TMPDIR=$tmp setsid env --default-signal "$@" >"$work/pipe" 2>&1 &
    test_pid=$!
}

# Sends signal $1 to the test process alone ("process"), or to its whole
# process group ("group") and to the pipe's reader, as a terminal's Ctrl-C or
# hang-up does (the reader first, so that whatever the watcher writes then
# meets a pipe without reader); then lets it go on, if stopped, and waits for
# it to end.
end_test_process() {
    local session
    session=$(sed 's/.*) //' "/proc/$test_pid/stat" | cut -d' ' -f4)
    [ "$session" = "$test_pid" ] || fail "the test process runs in session $session, not one of its own"
    if [ "$2" = group ]; then
        kill -"$1" "$reader_pid"
        wait "$reader_pid"
        kill -"$1" -- "-$test_pid"
    else
        kill -"$1" "$test_pid"
    fi
    kill -CONT "$test_pid" 2>/dev/null
    local state=
    for _ in $(seq 100); do
        # Ended: reaped, or a zombie yet to be.
        state=$(sed 's/.*) //' "/proc/$test_pid/stat" 2>/dev/null | cut -d' ' -f1)
        [ -z "$state" ] || [ "$state" = Z ] && break
        sleep 0.1
    done
    [ -z "$state" ] || [ "$state" = Z ] || fail "the test process did not end on SIG$1"
    wait "$test_pid" 2>/dev/null
    test_pid=
}

# Within 10 s, no process carries work and tmp holds only the paths "$@";
# else fails with what is left.
expect_left_only() {
    local left files kept
    shopt -s nullglob dotglob
    for _ in $(seq 100); do
        left=$(carriers)
        files=("$tmp"/*)
        [ -z "$left" ] && [ "${files[*]}" = "$*" ] && return 0
        sleep 0.1
    done
    for pid in $left; do
        echo "still running: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
    done
    for file in "${files[@]}"; do
        for kept in "$@"; do [ "$file" = "$kept" ] && continue 2; done
        echo "still there: $file" >&2
    done
    echo "the test process's output:" >&2
    tail -n 20 "$work/output" >&2
    fail "the ended test process left these behind"
}
