#!/usr/bin/env bash
# The end-to-end suites (the `tests` preset's ondavi_e2e, through ctest) in
# every Linux host, each loading the object from the Linux archive of
# scripts/packages.sh unpacked into one folder, as a user installs it:
#   packages_e2e.sh DIR               # the `tests` preset built
# Pd 0.51.4 (Debian 11) on x86-64 through its own loader and on arm64 and
# armhf under qemu, Debian 12's Pd 0.53 on x86-64, arm64 and armhf, and
# Debian 13's Pd 0.55 and Pd64 on x86-64 and arm64.  The expected signals
# are computed on this machine: each host passes only with its binary
# playing x86-64's bits.  The voices' suites skip themselves in a Pd before
# 0.54.  Under qemu, about ten times slower (thirty for Debian 13's Pd), the
# load test of 3000 instances at once (ManyInstances) is left out: it would
# take minutes there, and the object's code is the same in every Pd.  Each
# host is a stage (scripts/lib/stages.sh): a failing one does not stop the
# others; the run ends with a line per host.  ONDAVI_JOBS: parallel jobs
# (nproc).
. "$(dirname "$0")/lib.sh"
dir="$(cd "${1:?usage: packages_e2e.sh DIR}" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../scripts/lib/build.sh
. "$root/scripts/lib/build.sh"
# shellcheck source=../../scripts/lib/stages.sh
. "$root/scripts/lib/stages.sh"

shopt -s nullglob
linux=("$dir"/ondavi~*'(Linux-'*.dek)
[ ${#linux[@]} = 1 ] || fail "not one Linux archive in $dir"
unzip -q "${linux[0]}" -d "$scratch/externals"
folder="$scratch/externals/ondavi~"

# in_host NAME SLOWDOWN [HOSTS.SH ARGUMENT...]: the suites in one host (no
# arguments: the machine's own Pd 0.53), the log shown when they fail, the
# counts when they pass.
in_host() {
  local name=$1 slowdown=$2 words=pd log="$scratch/$1.log" leave_out=()
  shift 2
  (($# == 0)) || words=$("$root/scripts/hosts.sh" "$@")
  [ "$slowdown" = 1 ] || leave_out=(-E '^ManyInstances\.')
  pd_e2e "$words" "$folder" "$slowdown" "${leave_out[@]}" >"$log" 2>&1 || { cat "$log"; return 1; }
  awk '/ Passed / { p++ } /[*]Skipped / { s++ } END { printf "%s: %d passed, %d skipped\n", n, p, s }' n="$name" "$log"
}

stage pd051 in_host pd051 1 pd051
stage pd053 in_host pd053 1
stage pd055 in_host pd055 1 pd055
stage pd64 in_host pd64 1 pd64
stage pd051-arm64 in_host pd051-arm64 20 pd051-arm64
stage pd051-armhf in_host pd051-armhf 20 pd051-armhf
stage arm64 in_host arm64 20 arm64
stage armhf in_host armhf 20 armhf
stage pd055-arm64 in_host pd055-arm64 20 pd055-arm64
stage pd64-arm64 in_host pd64-arm64 20 pd055-arm64 --pd64
stages_report
