#!/usr/bin/env bash
# Sets up a new machine, builds, and runs every test: the unit tests, the
# end-to-end tests in the real Pd, the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and once more built as for
# a processor other than x86 (no AVX2 forms), so that build keeps working.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDAVI_SANITIZE=ON -DONDAVI_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs" --target ondavi_unit
ctest --test-dir build-asan --output-on-failure -j"$jobs" -L unit

cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-DONDAVI_X86=0 -DONDAVI_BENCH=OFF >/dev/null
cmake --build build-portable -j"$jobs" --target ondavi_unit
ctest --test-dir build-portable --output-on-failure -j"$jobs" -L unit
if [ "${CI:-}" = true ] || [ "${ONDAVI_RELIABILITY:-0}" = 1 ]; then scripts/fuzz.sh; scripts/valgrind.sh; fi  # fuzzers a minute each, Pd under valgrind (docs/reliability.md)
