# Every root and file that a ctest run's tests make goes into one directory of
# that run (their TMPDIR), made before the first test and removed after the
# last one, even when a test died (a signal, a sanitizer's abort, a time-out);
# with RIGMAN_KEEP_FAILED_ROOTS=1 a run keeps it when its tests kept roots.
# Each ctest process has a directory of its own (run_directory.sh), in one
# directory of the build tree's. The paths are short: a root's socket path
# must fit. Set before this is included: run_directory_test_lists, the
# variables that list the tests that take the directory; run_directory_base,
# when the directories go elsewhere.
if(NOT DEFINED run_directory_base)
  string(SHA1 build_tag "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${build_tag}" 0 12 build_tag)
  set(run_directory_base "/tmp/rigman-tests.${build_tag}")
endif()
set(run_directory_script "${CMAKE_CURRENT_LIST_DIR}/run_directory.sh")

add_test(NAME run_directory_made COMMAND bash ${run_directory_script} make ${run_directory_base})
add_test(NAME run_directory_removed COMMAND bash ${run_directory_script} remove ${run_directory_base})
set_tests_properties(run_directory_made PROPERTIES FIXTURES_SETUP run_directory)
set_tests_properties(run_directory_removed PROPERTIES FIXTURES_CLEANUP run_directory)

# The tests are known only once their binaries are built, and the run only
# once ctest runs: ctest reads this after their lists.
set(run_directory_tests "${CMAKE_CURRENT_BINARY_DIR}/run_directory_tests.cmake")
file(WRITE "${run_directory_tests}" "
execute_process(COMMAND bash [[${run_directory_script}]] path [[${run_directory_base}]]
  OUTPUT_VARIABLE run_directory OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(tests ${run_directory_test_lists})
  if(\${tests})
    set_tests_properties(\${\${tests}} PROPERTIES FIXTURES_REQUIRED run_directory
      ENVIRONMENT \"TMPDIR=\${run_directory}\")
  endif()
endforeach()
")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${run_directory_tests}")
