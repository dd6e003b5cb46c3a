#!/usr/bin/env bash
# ondavi~ in libpd with many Pd instances on many threads (PDINSTANCE,
# PDTHREADS), as plug-in hosts embed Pd.  libpd is built once from Debian
# 12's Pd source into the hosts cache, plainly and with ThreadSanitizer
# (scripts/hosts.sh libpd).  Then, with the multi-instance driver
# (tests/libpd/driver.cpp):
# - the `libpd` preset: each script played alone gives the reference digests;
#   8 and 4 instances together must give the same bits, with the class
#   registered by hand from the static library and loaded by libpd's loader;
#   the static library defines ondavi_tilde_setup and nothing else, and the
#   object exports nothing else;
# - the project fetched into a parent project with plugdata's -O3
#   -ffast-math -fno-finite-math-only: the same bits;
# - `libpd-tsan` (with the ThreadSanitizer libpd) and `libpd-asan`: the same
#   bits, and no sanitizer report that involves the project's code (reports
#   within Pd alone are counted and shown, not failed).
# The four are stages (scripts/lib/stages.sh): a failing one does not stop
# the others, and within one every run goes on after a failed one.  Exits
# non-zero if anything fails.  ONDAVI_JOBS: parallel jobs (nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
# shellcheck source=lib/stages.sh
. scripts/lib/stages.sh
plain=$(scripts/hosts.sh libpd)
tsan=$(scripts/hosts.sh libpd tsan)
work=$root/build/libpd-runs
rm -rf "$work"
mkdir -p "$work"
# fail MESSAGE: says what failed; returns non-zero.
fail() { echo "test-libpd: $*" >&2; return 1; }

# libpd_preset PRESET LIBPD: a libpd preset against that libpd build.
libpd_preset() { build_preset "$1" -DPD_INCLUDE_DIR="$2/include" -DONDAVI_LIBPD_DIR="$2" >/dev/null; }

# play BUILD NAME ARGS...: one driver run, its output kept in $work/NAME.
# It passes when the driver says so: the exit status of a sanitizer build
# also counts the leaks LeakSanitizer finds in Pd itself, which
# sanitizer_reports sorts out.
play() {
  local build=$1 name=$2
  shift 2
  echo "test-libpd: $name"
  ONDAVI_OBJECT_DIR=$build "$@" >"$work/$name" 2>&1 || true
  tail -n 1 "$work/$name"
  tail -n 1 "$work/$name" | grep -q ': passed$' || { cat "$work/$name"; fail "$name failed"; }
}

# together BUILD NAME [loaded]: 8 and 4 instances together, registered by
# hand, against the reference; with `loaded` also 4 with the object loaded
# by libpd's loader (the sanitizer builds leave that out: the same code,
# at a ThreadSanitizer run's cost).
together() {
  local b=$1/tests/libpd status=0
  play "$1" "$2 8" "$b/ondavi_libpd_driver" together 8 "$work/reference" || status=1
  play "$1" "$2 4" "$b/ondavi_libpd_driver" together 4 "$work/reference" || status=1
  if [ "${3:-}" = loaded ]; then
    play "$1" "$2 4 loaded" "$b/ondavi_libpd_loader" together 4 "$work/reference" || status=1
  fi
  return "$status"
}

# The defined symbols other than ondavi_tilde_setup: none may be global.
symbols() {
  local extra status=0
  # (Called where a failure is tested: a missing file is failed here.)
  extra=$(nm --defined-only "$1/libondavi.a" | awk 'NF == 3 && $2 ~ /[A-TV-Z]/ && $3 != "ondavi_tilde_setup"') ||
    fail "cannot read $1/libondavi.a" || return
  [ -z "$extra" ] || fail "the static library defines more than ondavi_tilde_setup: $extra" || status=1
  extra=$(nm -D --defined-only "$1/ondavi~.pd_linux" | awk '$3 != "ondavi_tilde_setup"') ||
    fail "cannot read $1/ondavi~.pd_linux" || return
  [ -z "$extra" ] || fail "the object exports more than ondavi_tilde_setup: $extra" || status=1
  # The start-up file of -ffast-math sets flush-to-zero for the whole process.
  if nm "$1/ondavi~.pd_linux" | grep -q set_fast_math; then
    fail "$1's object carries -ffast-math's start-up file" || status=1
  fi
  return "$status"
}

# sanitizer_reports LOG...: the reports in the sanitizer logs, each shown
# and failed if one of its frames is in the project's code.
sanitizer_reports() {
  local log ours all status=0
  for log in "$@"; do
    [ -f "$log" ] || continue
    all=$(grep -c -E '^(WARNING: ThreadSanitizer|==[0-9]+==ERROR|SUMMARY)' "$log" || true)
    ours=$(awk -v root="$root/" '
      /^==================$|^==[0-9]+==ERROR|^(Direct|Indirect) leak/ { if (block ~ root "src/") { n++; print block > "/dev/stderr" } block = "" }
      { block = block $0 "\n" }
      END { if (block ~ root "src/") { n++; print block > "/dev/stderr" } print n + 0 }' "$log")
    echo "test-libpd: $(basename "$log"): $all report line(s), $ours in the project's code"
    ((ours == 0)) || fail "sanitizer reports in the project's code: $log" || status=1
  done
  return "$status"
}

plain_libpd() {
  local b=build/libpd status=0
  libpd_preset libpd "$plain"
  play "$b" "alone 8" "$b/tests/libpd/ondavi_libpd_driver" alone 8 "$work/reference" || status=1
  together "$b" plain loaded || status=1
  symbols "$b" || status=1
  return "$status"
}

parent_project() {
  local parent=build/libpd-parent status=0
  cmake -S tests/libpd/parent -B "$parent" -DONDAVI_SOURCE="$root" -DPD_INCLUDE_DIR="$plain/include" \
    -DONDAVI_LIBPD_DIR="$plain" >/dev/null
  cmake --build "$parent" >/dev/null
  together "$parent/_deps/ondavi-build" "parent -ffast-math" loaded || status=1
  symbols "$parent/_deps/ondavi-build" || status=1
  return "$status"
}

thread_sanitizer() {
  local status=0
  libpd_preset libpd-tsan "$tsan"
  TSAN_OPTIONS="log_path=$work/tsan exitcode=0 history_size=4" together build/libpd-tsan tsan || status=1
  sanitizer_reports "$work"/tsan.* || status=1
  return "$status"
}

address_sanitizer() {
  local status=0
  libpd_preset libpd-asan "$plain"
  ASAN_OPTIONS="log_path=$work/asan" UBSAN_OPTIONS="log_path=$work/ubsan print_stacktrace=1" \
    together build/libpd-asan asan || status=1
  sanitizer_reports "$work"/asan.* "$work"/ubsan.* || status=1
  return "$status"
}

stage plain plain_libpd
stage "parent project" parent_project
stage ThreadSanitizer thread_sanitizer
stage AddressSanitizer address_sanitizer
stages_report
