# shellcheck shell=bash disable=SC2154  # sourced by scripts/hosts.sh after common.sh
# Pd 0.55 and Pd64 for arm64: Debian 13's puredata-core and puredata64-core
# for arm64 with their libraries, run by qemu-aarch64.  Pd loads
# NAME.linux-arm64-32.so, NAME.l_arm64, NAME.pd_linux...; Pd64 only
# NAME.linux-arm64-64.so (or -0).
#   scripts/hosts.sh pd055-arm64          # the command that starts Pd
#   scripts/hosts.sh pd055-arm64 --pd64   # the command that starts Pd64
install_missing qemu-user
prepare_pd055_arm64() { pd_of_release_for arm64 trixie "$1" puredata-core puredata64-core; }
prepare_host pd055-arm64 prepare_pd055_arm64
case "${2:-}" in
  "") echo "qemu-aarch64 -L $hosts_cache/pd055-arm64 $hosts_cache/pd055-arm64/usr/lib/puredata/bin/pd" ;;
  --pd64) echo "qemu-aarch64 -L $hosts_cache/pd055-arm64 $hosts_cache/pd055-arm64/usr/lib/puredata/bin/pd64" ;;
  *) echo "usage: scripts/hosts.sh pd055-arm64 [--pd64]" >&2; exit 2 ;;
esac
