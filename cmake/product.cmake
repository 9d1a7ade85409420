# Product code is C++14, as the board's toolchains are; each function and
# object in its own section so that the programs keep only what they run.
function(rigman_product target)
  set_target_properties(${target} PROPERTIES CXX_STANDARD 14 CXX_STANDARD_REQUIRED ON)
  target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
endfunction()

# A product program: unused sections dropped at link time, and a shared
# library kept only where a kept section uses it (lld decides that after
# dropping them, so FFmpeg and boost stay out of programs that never call them).
# The C++ runtime is linked in: each client command is a process of its own,
# and loading and relocating the whole shared libstdc++ was most of its start.
function(rigman_program target)
  rigman_product(${target})
  target_link_options(${target} PRIVATE -fuse-ld=lld LINKER:--gc-sections LINKER:--as-needed
    -static-libstdc++ -static-libgcc)
endfunction()

# Host-only code (simulated board, tests, benchmarks) may use C++17.
function(rigman_host target)
  set_target_properties(${target} PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON)
endfunction()
