#!/usr/bin/env bash
# The Windows build and its tests, all here: prepares the Windows Pd under
# wine (scripts/hosts.sh windows), cross-builds ondavi~.dll with mingw-w64
# into build-windows, and runs the tests labelled windows (what the DLL
# imports and exports, and that it loads and plays in that Pd).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${ONDAVI_JOBS:-$(nproc)}"

pd="$(ONDAVI_JOBS="$jobs" scripts/hosts.sh windows)"
cmake -S . -B build-windows --toolchain cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DONDAVI_TESTS=OFF -DONDAVI_BENCH=OFF "-DONDAVI_WINDOWS_PD=$pd" >/dev/null
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --output-on-failure -L windows
