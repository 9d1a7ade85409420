#!/usr/bin/env bash
# The run directories of ctest runs on one build tree, on a small project of
# its own that takes them as this one does:
#   ctest_runs.sh at-once|kept CMAKE CTEST RUN_DIRECTORY_CMAKE
# at-once: a second run while the first runs (one from an editor beside one
#   in a terminal) has a directory of its own and removes it, and neither the
#   first run's directory nor what its test made in it goes; it removes what
#   runs that have ended left empty, and nothing they left in them.
# kept: with RIGMAN_KEEP_FAILED_ROOTS=1, a run whose test kept a root keeps
#   its directory and the root, a run that kept nothing keeps nothing; without
#   the setting the run's directory goes, whatever its tests kept.
. "$(dirname "$0")/work_directory.sh"

[ $# -eq 4 ] || fail "usage: ctest_runs.sh at-once|kept CMAKE CTEST RUN_DIRECTORY_CMAKE"
case=$1 cmake=$2 ctest=$3
runs=$work/runs
# Whatever the run around keeps, the runs here keep roots only where asked.
export RIGMAN_KEEP_FAILED_ROOTS=0

# Tests whose bodies are scripts in work: hold records its TMPDIR, makes a
# file in it and, once work/go exists, passes if the file is still there;
# probe records its TMPDIR; keep makes a root there, names it kept and fails.
mkdir "$work/project"
cat >"$work/hold" <<TEST
echo "\$TMPDIR" >"$work/held"
: >"\$TMPDIR/made"
for _ in \$(seq 1200); do [ -e "$work/go" ] && break; sleep 0.05; done
[ -e "\$TMPDIR/made" ]
TEST
cat >"$work/probe" <<TEST
echo "\$TMPDIR" >"$work/probed"
[ -d "\$TMPDIR" ]
TEST
cat >"$work/keep" <<TEST
mkdir "\$TMPDIR/rigsim.kept" && echo "simulated root kept: \$TMPDIR/rigsim.kept"
exit 1
TEST
cat >"$work/project/tests.cmake" <<TESTS
add_test(hold bash [[$work/hold]])
add_test(probe bash [[$work/probe]])
add_test(keep bash [[$work/keep]])
set(project_TESTS hold probe keep)
TESTS
cat >"$work/project/CMakeLists.txt" <<PROJECT
cmake_minimum_required(VERSION 3.20)
project(runs NONE)
enable_testing()
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[$work/project/tests.cmake]])
set(run_directory_test_lists project_TESTS)
set(run_directory_base [[$runs]])
include([[$4]])
PROJECT
"$cmake" -S "$work/project" -B "$work/build" >/dev/null || fail "the project does not configure"

# Runs the tests named by regular expression $1 in a run of their own; its
# output in work/$1.out.
run() {
    "$ctest" --test-dir "$work/build" --output-on-failure -R "^$1\$" >"$work/$1.out" 2>&1
}

at_once() {
    # What two runs that ended left: one empty, one not.
    mkdir -p "$runs/999999999.1" "$runs/999999998.1/left"
    run hold &
    local first=$!
    for _ in $(seq 1200); do [ -s "$work/held" ] && break; sleep 0.05; done
    [ -s "$work/held" ] || fail "the first run's test did not start: $(<"$work/hold.out")"
    local held
    held=$(<"$work/held")

    run probe || fail "the second run failed: $(<"$work/probe.out")"
    local probed
    probed=$(<"$work/probed")
    [ "$probed" != "$held" ] || fail "both runs' tests had $held"
    [ -e "$held/made" ] || fail "the second run removed the first run's $held/made"
    [ ! -e "$probed" ] || fail "the second run left $probed"
    [ ! -e "$runs/999999999.1" ] || fail "an ended run's empty directory was left"
    [ -e "$runs/999999998.1/left" ] || fail "an ended run's directory was removed with what it held"

    : >"$work/go"
    wait "$first" || fail "the first run failed: $(<"$work/hold.out")"
    [ ! -e "$held" ] || fail "the first run left $held"
}

kept() {
    RIGMAN_KEEP_FAILED_ROOTS=1 run probe || fail "the run failed: $(<"$work/probe.out")"
    [ ! -e "$runs" ] || fail "a run that kept nothing left $(ls -R "$runs")"

    RIGMAN_KEEP_FAILED_ROOTS=1 run keep && fail "the failing test passed: $(<"$work/keep.out")"
    local root
    root=$(sed -n 's/.*simulated root kept: //p' "$work/keep.out")
    [ -n "$root" ] || fail "no root named kept: $(<"$work/keep.out")"
    [ -d "$root" ] || fail "the kept root $root was removed"

    RIGMAN_KEEP_FAILED_ROOTS=0 run keep && fail "the failing test passed: $(<"$work/keep.out")"
    local other
    other=$(sed -n 's/.*simulated root kept: //p' "$work/keep.out")
    [ -n "$other" ] && [ ! -e "$(dirname "$other")" ] || fail "the run without the setting left $(dirname "$other")"
}

case $case in
    at-once) at_once ;;
    kept) kept ;;
    *) fail "usage: ctest_runs.sh at-once|kept CMAKE CTEST RUN_DIRECTORY_CMAKE" ;;
esac
