# Cross build for 32-bit ARM Linux, armv7-a with hard float and NEON
# (Raspberry Pi 2 and later on a 32-bit system), with Debian's
# g++-arm-linux-gnueabihf:
#   cmake -S . -B build-armhf --toolchain cmake/toolchains/arm-linux-gnueabihf.cmake
# Programs built for the target (the unit tests) run under qemu-user, with
# the cross compiler's own libraries as their root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)
set(ONDAVI_TARGET_TRIPLE arm-linux-gnueabihf)
set(ONDAVI_TARGET_QEMU qemu-arm)
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
