#!/usr/bin/env bash
# The end-to-end suites (the `tests` preset's ondavi_e2e, through ctest) in
# every Linux host, each loading the object from the Linux archive of
# scripts/packages.sh unpacked into one folder, as a user installs it:
#   packages_e2e.sh DIR BUILD_DIR     # BUILD_DIR: the tests preset's folder
# Pd 0.51.4 (Debian 11) on x86-64 through its own loader and on arm64 and
# armhf under qemu, Debian 12's Pd 0.53 on x86-64, arm64 and armhf, and
# Debian 13's Pd 0.55 and Pd64 on x86-64 and arm64.  The expected signals
# are computed on this machine: each host passes only with its binary
# playing x86-64's bits.  The voices' suites skip themselves in a Pd before
# 0.54.  Under qemu, about ten times slower (thirty for Debian 13's Pd), the
# load test of 3000 instances at once (ManyInstances) is left out: it would
# take minutes there, and the object's code is the same in every Pd.  Every host runs, a failing one does not stop the others; the run
# ends with a line per host.  ONDAVI_JOBS: parallel jobs (nproc).
. "$(dirname "$0")/lib.sh"
dir="$(cd "${1:?usage: packages_e2e.sh DIR BUILD_DIR}" && pwd)"
build="$(cd "${2:?usage: packages_e2e.sh DIR BUILD_DIR}" && pwd)"
root="$(cd "$here/../.." && pwd)"
jobs=${ONDAVI_JOBS:-$(nproc)}

shopt -s nullglob
linux=("$dir"/ondavi~*'(Linux-'*.dek)
[ ${#linux[@]} = 1 ] || fail "not one Linux archive in $dir"
unzip -q "${linux[0]}" -d "$scratch/externals"
folder="$scratch/externals/ondavi~"

# The hosts: a name, how slow it runs, and scripts/hosts.sh's arguments
# ("-" for the machine's own Pd 0.53).
hosts=("pd051 1 pd051" "pd053 1 -" "pd055 1 pd055" "pd64 1 pd64"
       "pd051-arm64 20 pd051-arm64" "pd051-armhf 20 pd051-armhf" "arm64 20 arm64" "armhf 20 armhf"
       "pd055-arm64 20 pd055-arm64" "pd64-arm64 20 pd055-arm64 --pd64")
results=()
failed=0
for entry in "${hosts[@]}"; do
  read -r host slowdown args <<<"$entry"
  # shellcheck disable=SC2086  # the arguments are words
  if [ "$args" = - ]; then words=pd; else words="$("$root/scripts/hosts.sh" $args)"; fi
  start=$SECONDS
  echo "=== packages_e2e: $host"
  leave_out=()
  [ "$slowdown" = 1 ] || leave_out=(-E '^ManyInstances\.')
  if ONDAVI_PD="$words" ONDAVI_MODULE_DIR="$folder" ONDAVI_PD_SLOWDOWN="$slowdown" \
       ctest --test-dir "$build" --output-on-failure -j"$jobs" -L '^e2e$' "${leave_out[@]}" >"$scratch/$host.log" 2>&1; then
    counts=$(awk '/ Passed / { p++ } /[*]Skipped / { s++ } END { printf "%d passed, %d skipped", p, s }' "$scratch/$host.log")
    results+=("$host: $counts ($((SECONDS - start)) s)")
  else
    cat "$scratch/$host.log"
    results+=("$host: FAILED")
    failed=1
  fi
done
printf 'packages_e2e: %s\n' "${results[@]}"
exit "$failed"
