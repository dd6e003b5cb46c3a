# Shared by the zig-linux-*.cmake toolchain files, which set
# CMAKE_SYSTEM_PROCESSOR and ONDAVI_ZIG_TARGET (and ONDAVI_ZIG_CPU where the
# processor is narrower than the target's default) before including this.
#
# The Linux objects users get are built with Zig for glibc 2.28 (Debian 10,
# Ubuntu 18.10, Raspberry Pi OS Buster and later): zig links against its own
# description of that glibc, so that every symbol takes the version 2.28 has
# (a build against the machine's own glibc takes the newest: pthread_create
# and dlsym of 2.34, say, which older systems refuse), and links its own
# libc++ in, so that no libstdc++ of any version is needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/zig-linux-exports.map")
include("${CMAKE_CURRENT_LIST_DIR}/zig.cmake")
