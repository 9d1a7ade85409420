#!/usr/bin/env bash
# The directory of one ctest run's tests (their TMPDIR), in BASE: each ctest
# process has its own, so that two runs on one build tree at once (one in a
# terminal, one from an editor) never remove or take each other's.
#   run_directory.sh path|make|remove BASE
# Run by ctest (its parent names the run): path prints the run's directory;
# make makes it, and removes the directories that runs which have ended left
# empty (a run interrupted before its last test); remove removes it, but with
# RIGMAN_KEEP_FAILED_ROOTS=1 keeps it when it holds what its tests kept.
set -uo pipefail

usage() {
    echo "usage: run_directory.sh path|make|remove BASE" >&2
    exit 2
}
[ $# -eq 2 ] || usage
base=$2

# The name of process $1's run: its pid and start time (a pid alone may come
# again); none once it has ended.
run_of() {
    local pid=$1 stat
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    # The fields after the command's name (which may hold blanks): the start
    # time is the 20th.
    set -- ${stat##*) }
    echo "$pid.${20}"
}

run=$base/$(run_of "$PPID") || exit 1
case $1 in
    path)
        echo "$run"
        ;;
    make)
        for dir in "$base"/*; do
            name=${dir##*/}
            [ "$(run_of "${name%%.*}")" = "$name" ] || rmdir "$dir" 2>/dev/null
        done
        # Another run's remove may take the base away between its making and
        # the run's.
        for _ in 1 2 3; do
            mkdir -p "$run" 2>/dev/null && exit 0
        done
        echo "cannot make $run" >&2
        exit 1
        ;;
    remove)
        if [ "${RIGMAN_KEEP_FAILED_ROOTS:-}" = 1 ]; then
            rmdir "$run" 2>/dev/null || [ ! -e "$run" ] || echo "the run's directory is kept: $run"
        else
            rm -rf "$run"
        fi
        rmdir "$base" 2>/dev/null
        exit 0
        ;;
    *) usage ;;
esac
