#!/usr/bin/env bash
# Runs the suites in every other Linux host (docs/platforms.md):
#   Pd 0.55 (x86-64)      end to end, with the native object (build/tests)
#   Pd64 0.55 (x86-64)    end to end, with the pd64 preset's object; the
#                         single-precision object refused quietly
#   arm64, armhf Pd 0.53  the unit tests of the arm64 / armhf preset under
#                         qemu-user, then end to end in that Pd under qemu,
#                         with the same preset's object
# The end-to-end binary is the native one in every host (it computes the
# expected signals itself, on x86-64), so the `tests` preset must be built
# first (scripts/test.sh does).  scripts/hosts.sh prepares each host once.
# A failing step does not stop the others; the run ends with one line per
# step and fails if any step did.  ONDAVI_JOBS: parallel jobs (nproc).
#
# Under qemu the unit tests run as four processes (GoogleTest's shards) and
# the out-of-memory sweep takes its first and last chunks (tests/CMakeLists.txt,
# ONDAVI_EMULATED): every process and every table build costs tens of times
# more there, and the native runs sweep every allocation.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ONDAVI_JOBS:-$(nproc)}
[ -x build/tests/tests/ondavi_e2e ] \
  || { echo "test-hosts: build the native tests first (cmake --preset tests && cmake --build --preset tests)" >&2; exit 1; }

steps=()
# step NAME COMMAND...: runs one step and records how it went.
step() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "=== test-hosts: $name"
  "$@" || status=$?
  if ((status == 0)); then steps+=("$name: passed ($((SECONDS - start)) s)"); else steps+=("$name: FAILED"); fi
  return 0
}

# built PRESET [CMAKE ARGUMENT...]: configures and builds a preset.
built() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" >/dev/null && cmake --build --preset "$preset" -j"$jobs"
}

# e2e PD MODULE_DIR [SLOWDOWN]: the end-to-end suites in the Pd that the
# command words PD start, loading the object from MODULE_DIR.
e2e() {
  ONDAVI_PD="$1" ONDAVI_MODULE_DIR="$2" ONDAVI_PD_SLOWDOWN="${3:-}" \
    ctest --test-dir build/tests --output-on-failure -j"$jobs" -L '^e2e$'
}

pd055() {
  local pd
  pd=$(scripts/hosts.sh pd055) && e2e "$pd" "$PWD/build/tests"
}

# Pd64: end to end with the pd64 preset's object, and the single-precision
# object refused without a word from it (tests/packaging/refused.sh).
pd64() {
  local pd include
  pd=$(scripts/hosts.sh pd64) && include=$(scripts/hosts.sh pd055 --include) \
    && built pd64 -DPD_INCLUDE_DIR="$include" && e2e "$pd" "$PWD/build/pd64" \
    && ONDAVI_PD="$pd" tests/packaging/refused.sh "build/tests/ondavi~.pd_linux"
}

# arm HOST: the unit tests under qemu, then end to end in the host's Pd
# (qemu runs it about twenty times slower: the rig waits longer).
arm() {
  local pd
  pd=$(scripts/hosts.sh "$1") && built "$1" && ctest --preset "$1" -j"$jobs" && e2e "$pd" "$PWD/build/$1" 20
}

step "Pd 0.55" pd055
step "Pd64" pd64
step "arm64" arm arm64
step "armhf" arm armhf

echo
printf 'test-hosts: %s\n' "${steps[@]}"
! printf '%s\n' "${steps[@]}" | grep -q FAILED
