#!/usr/bin/env bash
# Sets up a new machine, checks the formatting, builds, and runs every test:
# the unit tests, the end-to-end tests in the real Pd, the fidelity and the
# packaging tests (`tests` preset), the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer (`asan`), and once more
# built as for a processor other than x86 (`portable`: no AVX2 forms), so
# that build keeps working.  In CI (CI=true) or with ONDAVI_RELIABILITY=1
# also the fuzzers, a minute each, and Pd under valgrind
# (docs/reliability.md).  Last, the packages of every platform, as the
# package manager offers them and loaded in every host (scripts/packages.sh),
# and the end-to-end suites in every Linux host from the unpacked Linux
# archive (tests/packaging/packages_e2e.sh).  scripts/test-libpd.sh plays
# the object in libpd with many instances on many threads.
#
# Each stage is one line below (scripts/lib/stages.sh); each test label of
# the `tests` build has a test preset of its name.  A failing stage does not
# stop the others.  The run ends with one line per stage and then one
# summary line, "test.sh: N passed, N failed"; it exits non-zero if any
# stage failed.  ONDAVI_JOBS: parallel jobs for builds and tests (nproc).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
# shellcheck source=lib/stages.sh
. scripts/lib/stages.sh

# Tests outside the four labels would be skipped: they run as a stage of
# their own.
unlabelled() {
  ctest --preset tests -N -LE '^(unit|e2e|fidelity|packaging)$' | grep -q '^Total Tests: 0$'
}

stage format scripts/format.sh --check
stage layers scripts/check-layers.sh

build tests
stage unit after "build tests" ctest --preset unit
stage "end to end" after "build tests" ctest --preset e2e
stage fidelity after "build tests" ctest --preset fidelity
stage packaging after "build tests" ctest --preset packaging
if [ "${stage_passed[build tests]}" = 1 ] && ! unlabelled; then
  stage "other tests" ctest --preset tests -LE '^(unit|e2e|fidelity|packaging)$'
fi

build asan
stage sanitizers after "build asan" ctest --preset asan

build portable
stage portable after "build portable" ctest --preset portable

# The other platforms, each in its own script (their hosts prepared once by
# scripts/hosts.sh): macOS built with Zig and checked as a file, its Linux
# twin from the same compiler played in the real Pd.
stage macos after "build tests" scripts/macos.sh build/tests/tests/ondavi_e2e
stage "linux hosts" after "build tests" scripts/test-hosts.sh
stage windows scripts/test-windows.sh
# Many Pd instances on many threads in libpd, plainly and under the
# sanitizers (its libpd built once into the hosts cache).
stage libpd scripts/test-libpd.sh

if [ "${CI:-}" = true ] || [ "${ONDAVI_RELIABILITY:-0}" = 1 ]; then
  stage fuzzing scripts/fuzz.sh
  stage valgrind scripts/valgrind.sh
fi

# Last: it reuses the other platforms' builds where their stages made them.
stage packages scripts/packages.sh build/packages
stage "package hosts" after "build tests" after packages tests/packaging/packages_e2e.sh build/packages

stages_report
