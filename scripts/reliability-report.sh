#!/usr/bin/env bash
# Runs the allocation-failure sweep and the many-instance load test (both are
# part of the ordinary test run as well) and the valgrind run, and writes
# their figures into docs/reliability.md.  The fuzzing figures come from
# scripts/fuzz.sh --report, whose long runs take their own time.
#
# Usage: scripts/reliability-report.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/tests
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
build_preset tests --target ondavi_unit --target ondavi_e2e >/dev/null
# shellcheck source=lib/provenance.sh
. scripts/lib/provenance.sh
source=$(provenance)

# Allocation failure: one line per chunk of failure points.
sweep=$("$build/tests/ondavi_unit" --gtest_filter='EveryAllocation/CreationOutOfMemory.*')
grep -q '^\[  PASSED  \]' <<<"$sweep" && ! grep -q '^\[  FAILED  \]' <<<"$sweep" ||
  { echo "reliability-report.sh: the allocation-failure sweep failed" >&2; echo "$sweep" >&2; exit 1; }
total=$(sed -n 's/^creation-out-of-memory: allocations [0-9]* to [0-9]* of \([0-9]*\).*/\1/p' <<<"$sweep" | head -1)
covered=$(sed -n 's/^creation-out-of-memory: allocations \([0-9]*\) to \([0-9]*\) of.*/\1 \2/p' <<<"$sweep" |
  awk '{ n += $2 - $1 + 1 } END { print n }')
{
  echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC'), built from $source:"
  echo
  echo "- A table build obtains $total blocks from the host (the sine table, four bank arrays, 552 wavetables" \
       "and the fast build's scratch block); the creation method obtains nothing else."
  echo "- Each of the $covered allocation points was made to fail on a creation right after loading and on a" \
       "creation after a teardown: $((2 * covered)) failing creations, each reporting an error, returning no" \
       "instance, holding no byte and leaving the count at 0, and each followed by a creation with memory" \
       "whose 12 voices (every waveform in both modes, a 256-sample sweep) matched an instance made before" \
       "any failure bit for bit (tests/unit/test_reliability_allocation.cpp)."
  echo "- The table build alone is swept the same way in tests/unit/test_banks.cpp."
} | scripts/report-section.sh allocation

# Many instances.
load=$("$build/tests/ondavi_e2e" --gtest_filter='ManyInstances.*')
grep -q '^\[  PASSED  \]' <<<"$load" ||
  { echo "reliability-report.sh: the many-instance test failed" >&2; echo "$load" >&2; exit 1; }
line=$(sed -n 's/^many-instances: //p' <<<"$load")
{
  echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC'), built from $source:"
  echo
  echo "- One Pd patch: $line (tests/e2e/many_instances_test.cpp)."
  echo "- Every output compared bit for bit with the same instance run alone in this process;" \
       "one exact and one approximate instance of every waveform also run alone in Pd and compared."
} | scripts/report-section.sh instances

scripts/valgrind.sh --report
