# shellcheck shell=bash disable=SC2154  # sourced by scripts/hosts.sh after common.sh
# Pd64, the double-precision Pd 0.55 for x86-64: Debian 13's
# puredata64-core, run on Debian 12 as it is.  It loads only objects named
# NAME.linux-amd64-64.so (or -0.so).  Its header is pd055's (--include).
prepare_pd64() { pd_of_trixie "$1" puredata64-core puredata-common puredata-extra; }
prepare_host pd64 prepare_pd64
echo "$hosts_cache/pd64/usr/lib/puredata/bin/pd64"
