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
# Each host is a stage (scripts/lib/stages.sh): a failing one does not stop
# the others; the run ends with one line per host and fails if any failed.
# ONDAVI_JOBS: parallel jobs (nproc).
#
# Under qemu the unit tests run as four processes (GoogleTest's shards) and
# the out-of-memory sweep takes its first and last chunks (tests/CMakeLists.txt,
# ONDAVI_EMULATED): every process and every table build costs tens of times
# more there, and the native runs sweep every allocation.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
# shellcheck source=lib/stages.sh
. scripts/lib/stages.sh
# shellcheck source=lib/pd.sh
. scripts/lib/pd.sh
[ -x build/tests/tests/ondavi_e2e ] \
  || { echo "test-hosts: build the native tests first (cmake --preset tests && cmake --build --preset tests)" >&2; exit 1; }

pd055() {
  local pd
  pd=$(scripts/hosts.sh pd055) && pd_e2e "$pd" "$PWD/build/tests"
}

# Pd64: end to end with the pd64 preset's object, and the single-precision
# object refused without a word from it (tests/packaging/refused.sh).
pd64() {
  local pd include
  pd=$(scripts/hosts.sh pd64) && include=$(scripts/hosts.sh pd055 --include) \
    && build_preset pd64 -DPD_INCLUDE_DIR="$include" && pd_e2e "$pd" "$PWD/build/pd64" \
    && ONDAVI_PD="$pd" tests/packaging/refused.sh "build/tests/ondavi~.pd_linux"
}

# arm HOST: the unit tests under qemu, then end to end in the host's Pd
# (qemu runs it about twenty times slower: the rig waits longer).
arm() {
  local pd
  pd=$(scripts/hosts.sh "$1") && build_preset "$1" && ctest --preset "$1" && pd_e2e "$pd" "$PWD/build/$1" 20
}

stage "Pd 0.55" pd055
stage "Pd64" pd64
stage "arm64" arm arm64
stage "armhf" arm armhf

stages_report
