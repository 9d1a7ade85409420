# Sourced by the test scripts that start processes of their own: it makes a
# fresh directory, work, for them (short, as a root's socket path must fit).
# Whatever happens, on exit the processes that carry work in their
# environment or command line are killed and work is removed.
set -uo pipefail

work=$(mktemp -d /tmp/rigman-work.XXXXXX) || exit 1

# Whether the NUL-separated entries of file $1 name work or a path in it.
names_work() {
    local entry
    while IFS= read -r -d '' entry; do
        [[ $entry == *"$work" || $entry == *"$work/"* ]] && return 0
    done 2>/dev/null <"$1"
    return 1
}

# The pids of the processes, other than this script's, that carry work.
carriers() {
    local dir pid
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] && continue
        if names_work "$dir/environ" || names_work "$dir/cmdline"; then echo "$pid"; fi
    done
}

clean_up() {
    local pid
    for pid in $(carriers); do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap clean_up EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
