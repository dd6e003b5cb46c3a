# shellcheck shell=bash disable=SC2154  # sourced by scripts/hosts.sh after common.sh
# Pd 0.51.4 for arm64 (Raspberry Pi OS Bullseye, 64-bit): Debian 11's
# puredata-core for arm64 with its libraries and glibc 2.31, run by
# qemu-aarch64.
install_missing qemu-user
prepare_pd051_arm64() { pd_of_release_for arm64 bullseye "$1"; }
prepare_host pd051-arm64 prepare_pd051_arm64
echo "qemu-aarch64 -L $hosts_cache/pd051-arm64 $hosts_cache/pd051-arm64/usr/lib/puredata/bin/pd"
