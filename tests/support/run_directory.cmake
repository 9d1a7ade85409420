# Every root and file that a ctest run's tests make goes into one directory of
# that run (their TMPDIR), made before the first test and removed after the
# last one, even when a test died (a signal, a sanitizer's abort, a time-out).
# The path is short: a root's socket path must fit.
string(SHA1 build_tag "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${build_tag}" 0 12 build_tag)
set(RIGMAN_RUN_DIR "/tmp/rigman-tests.${build_tag}")

add_test(NAME run_directory_made COMMAND sh -c "rm -rf '${RIGMAN_RUN_DIR}' && mkdir '${RIGMAN_RUN_DIR}'")
add_test(NAME run_directory_removed COMMAND ${CMAKE_COMMAND} -E rm -rf "${RIGMAN_RUN_DIR}")
set_tests_properties(run_directory_made PROPERTIES FIXTURES_SETUP run_directory)
set_tests_properties(run_directory_removed PROPERTIES FIXTURES_CLEANUP run_directory)

# The test binaries' tests are known only once they are built: ctest reads
# this after their lists.
set(run_directory_tests "${CMAKE_CURRENT_BINARY_DIR}/run_directory_tests.cmake")
file(WRITE "${run_directory_tests}" "
foreach(tests unit_tests_TESTS e2e_tests_TESTS)
  if(\${tests})
    set_tests_properties(\${\${tests}} PROPERTIES FIXTURES_REQUIRED run_directory ENVIRONMENT TMPDIR=${RIGMAN_RUN_DIR})
  endif()
endforeach()
")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${run_directory_tests}")
