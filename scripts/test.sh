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
# A failing stage does not stop the others.  The run ends with one line per
# stage and then one summary line, "test.sh: N passed, N failed"; it exits
# non-zero if any stage failed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc)

names=()
results=()
times=()

# stage NAME COMMAND...: runs one stage and records whether it passed.
stage() {
  local name=$1 start status=0
  shift
  echo "=== test.sh: $name"
  start=$SECONDS
  "$@" || status=$?
  names+=("$name")
  times+=($((SECONDS - start)))
  if ((status == 0)); then results+=(passed); else results+=(failed); fi
}

# built PRESET: configures and builds a preset; its stages fail if this does.
built() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j"$jobs"
}

# tests_of PRESET LABEL: the tests of one label, once the preset has built.
tests_of() {
  [ "${ready[$1]}" = 1 ] || { echo "test.sh: the $1 build failed" >&2; return 1; }
  ctest --preset "$1" -j"$jobs" -L "^$2\$"
}

declare -A ready
builds=()
build_preset() {
  local start=$SECONDS
  echo "=== test.sh: build $1"
  ready[$1]=0
  if built "$1"; then ready[$1]=1; fi
  builds+=("$1 $((SECONDS - start)) s")
}

# Tests outside the four labels would be skipped: they run as a stage of
# their own.
unlabelled() {
  ctest --preset tests -N -LE '^(unit|e2e|fidelity|packaging)$' | grep -q '^Total Tests: 0$'
}

stage format scripts/format.sh --check
stage layers scripts/check-layers.sh

build_preset tests
stage unit tests_of tests unit
stage "end to end" tests_of tests e2e
stage fidelity tests_of tests fidelity
stage packaging tests_of tests packaging
if [ "${ready[tests]}" = 1 ] && ! unlabelled; then
  stage "other tests" ctest --preset tests -j"$jobs" -LE '^(unit|e2e|fidelity|packaging)$'
fi

build_preset asan
stage sanitizers tests_of asan unit

build_preset portable
stage portable tests_of portable unit

# The other platforms, each in its own script (their hosts prepared once by
# scripts/hosts.sh): macOS built with Zig and checked as a file, its Linux
# twin from the same compiler played in the real Pd.
with_tests() { [ "${ready[tests]}" = 1 ] || { echo "test.sh: the tests build failed" >&2; return 1; }; "$@"; }
stage macos with_tests env ONDAVI_JOBS="$jobs" scripts/macos.sh build/tests/tests/ondavi_e2e
stage "linux hosts" with_tests scripts/test-hosts.sh
stage windows scripts/test-windows.sh
# Many Pd instances on many threads in libpd, plainly and under the
# sanitizers (its libpd built once into the hosts cache).
stage libpd env ONDAVI_JOBS="$jobs" scripts/test-libpd.sh

if [ "${CI:-}" = true ] || [ "${ONDAVI_RELIABILITY:-0}" = 1 ]; then
  stage fuzzing scripts/fuzz.sh
  stage valgrind scripts/valgrind.sh
fi

# Last: it reuses the other platforms' builds where their stages made them.
stage packages scripts/packages.sh build/packages
stage "package hosts" with_tests env ONDAVI_JOBS="$jobs" tests/packaging/packages_e2e.sh build/packages build/tests

passed=0
failed=0
echo
for i in "${!names[@]}"; do
  printf 'test.sh: %-12s %s (%d s)\n' "${names[i]}" "${results[i]}" "${times[i]}"
  if [ "${results[i]}" = passed ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "test.sh: builds: $(IFS=,; echo "${builds[*]}" | sed 's/,/, /g')"
echo "test.sh: $passed passed, $failed failed"
((failed == 0))
