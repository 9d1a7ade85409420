# 32-bit ARM hard-float (Cortex-A9 with NEON), cross-built with Debian's
# arm-linux-gnueabihf toolchain against the armhf builds of the dependencies.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-a9 -mfpu=neon -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=cortex-a9 -mfpu=neon -mfloat-abi=hard")

set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf /usr/lib/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")

# Tests and the programs they start run under user-mode QEMU with the
# multiarch armhf C library (loader and libc of one version: the cross
# toolchain's own copy under /usr/arm-linux-gnueabihf is an older build, and a
# loader of one build with a libc of another crashes in a forked child).
# Named by its whole path, so that a PATH given to a program under test does
# not decide where its emulator is.
find_program(RIGMAN_QEMU_ARM qemu-arm)
if(RIGMAN_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${RIGMAN_QEMU_ARM}")
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
endif()

# The cross gcc finds lld (-fuse-ld=lld) only under its own program path or
# target prefix: give it one holding the host's ld.lld, which links ARM too.
find_program(RIGMAN_LLD ld.lld)
if(RIGMAN_LLD)
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/lld")
  file(CREATE_LINK "${RIGMAN_LLD}" "${CMAKE_BINARY_DIR}/lld/ld.lld" SYMBOLIC)
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -B${CMAKE_BINARY_DIR}/lld/")
endif()
