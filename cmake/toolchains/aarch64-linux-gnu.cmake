# Cross build for 64-bit ARM Linux (arm64: Raspberry Pi 3 and later on a
# 64-bit system), with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-arm64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
# Programs built for the target (the unit tests) run under qemu-user, with
# the cross compiler's own libraries as their root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ONDAVI_TARGET_TRIPLE aarch64-linux-gnu)
set(ONDAVI_TARGET_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
