# Product code is C++14, as the board's toolchains are.
function(rigman_product target)
  set_target_properties(${target} PROPERTIES CXX_STANDARD 14 CXX_STANDARD_REQUIRED ON)
endfunction()

# Host-only code (simulated board, tests, benchmarks) may use C++17.
function(rigman_host target)
  set_target_properties(${target} PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON)
endfunction()
