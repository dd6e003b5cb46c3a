# shellcheck shell=bash disable=SC2154  # sourced by scripts/hosts.sh after common.sh
# Pd 0.53 for armv7 with hard float (32-bit Raspberry Pi OS and the like):
# Debian 12's puredata-core for armhf and its libraries, run by qemu-arm.
# Loads NAME.l_arm, then NAME.pd_linux.  Also installs the cross compiler.
install_missing qemu-user g++-arm-linux-gnueabihf
prepare_armhf() { pd_of_bookworm_for armhf "$1"; }
prepare_host armhf prepare_armhf
echo "qemu-arm -L $hosts_cache/armhf $hosts_cache/armhf/usr/lib/puredata/bin/pd"
