# shellcheck shell=bash disable=SC2154  # sourced by scripts/hosts.sh after common.sh
# Pd 0.53 for arm64 (64-bit Raspberry Pi OS and the like): Debian 12's
# puredata-core for arm64 and its libraries, run by qemu-aarch64.  Loads
# NAME.l_arm64, then NAME.pd_linux.  Also installs the cross compiler.
install_missing qemu-user g++-aarch64-linux-gnu
prepare_arm64() { pd_of_bookworm_for arm64 "$1"; }
prepare_host arm64 prepare_arm64
echo "qemu-aarch64 -L $hosts_cache/arm64 $hosts_cache/arm64/usr/lib/puredata/bin/pd"
