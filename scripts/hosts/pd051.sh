# shellcheck shell=bash disable=SC2154  # sourced by scripts/hosts.sh after common.sh
# Pd 0.51.4 for x86-64, the oldest Pd the object is tested in: Debian 11's
# puredata-core with every library it needs, down to its own glibc 2.31,
# run through that release's own dynamic loader (the package's lib64 link
# is absolute and would name this machine's).  Loads NAME.l_amd64, then
# NAME.pd_linux.
prepare_pd051() { pd_of_release_for "$(dpkg --print-architecture)" bullseye "$1"; }
prepare_host pd051 prepare_pd051
pd_through_own_loader "$hosts_cache/pd051"
