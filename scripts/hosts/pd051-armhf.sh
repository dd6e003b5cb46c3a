# shellcheck shell=bash disable=SC2154  # sourced by scripts/hosts.sh after common.sh
# Pd 0.51.4 for 32-bit ARM with hard float (Raspberry Pi OS Bullseye,
# 32-bit, runs the same release's armv7 build; its own Pd, built for ARMv6,
# reports armv6): Debian 11's puredata-core for armhf with its libraries and
# glibc 2.31, run by qemu-arm.
install_missing qemu-user
prepare_pd051_armhf() { pd_of_release_for armhf bullseye "$1"; }
prepare_host pd051-armhf prepare_pd051_armhf
echo "qemu-arm -L $hosts_cache/pd051-armhf $hosts_cache/pd051-armhf/usr/lib/puredata/bin/pd"
