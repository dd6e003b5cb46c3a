# 32-bit ARM Linux with hard float and glibc 2.28 and later, built with Zig,
# for every Raspberry Pi on a 32-bit system: ARMv6 with VFPv2 and no NEON
# (the ARM1136JF-S's instruction set, which the Pi 1 and Zero's ARM1176JZF-S
# and every ARMv7 and ARMv8 core also run).  Raspberry Pi OS's Pd reports
# the processor as armv6 and Debian's armhf Pd as armv7: both load this one.
#   cmake --preset zig-linux-armv6
set(CMAKE_SYSTEM_PROCESSOR armv6)
set(ONDAVI_ZIG_TARGET arm-linux-gnueabihf.2.28)
set(ONDAVI_ZIG_CPU arm1136jf_s)
include("${CMAKE_CURRENT_LIST_DIR}/zig-linux.cmake")
