#!/usr/bin/env bash
# The Windows build and its tests, all here:
# - the Windows Pd under wine (scripts/hosts.sh windows), and GoogleTest
#   cross-built with mingw-w64, each made once into the hosts cache;
# - the `windows` preset (build/windows): ondavi~.dll and the unit tests;
#   its tests are what the DLL imports and exports, that it loads and plays
#   in the Windows Pd, and the unit tests, run under wine;
# - the end-to-end suites of the native build (the `tests` preset, built
#   here if it is not yet), run against the Windows Pd and ondavi~.dll: the
#   expected signals are computed on this machine, so the Windows object
#   passes only with the Linux bits.
# ONDAVI_JOBS: parallel jobs (nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${ONDAVI_JOBS:-$(nproc)}"
hosts="${ONDAVI_HOSTS:-$HOME/.cache/ondavi/hosts}"

pd="$(ONDAVI_JOBS="$jobs" scripts/hosts.sh windows)"

gtest="$hosts/windows/gtest"
if [ ! -f "$gtest/lib/libgtest.a" ]; then
  echo "test-windows: GoogleTest for Windows"
  cmake -S /usr/src/googletest -B build/windows-gtest --toolchain "$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build build/windows-gtest -j"$jobs" >/dev/null
  cmake --install build/windows-gtest >/dev/null
fi

cmake --preset windows "-DONDAVI_TARGET_PREFIX=$gtest" "-DONDAVI_WINDOWS_PD=$pd" >/dev/null
cmake --build --preset windows -j"$jobs"
if [ ! -x build/tests/tests/ondavi_e2e ]; then
  cmake --preset tests >/dev/null
  cmake --build --preset tests -j"$jobs" --target ondavi_e2e
fi

# One wineserver for every test, kept 30 s after the last program ends: a
# server started by a test's own program would hold that test's output open
# for seconds after it ends, and be started again for the next.
read -r -a words <<<"$pd"
"${words[@]:0:${#words[@]}-2}" wineserver -p30 </dev/null >/dev/null 2>&1 || true

status=0
echo "test-windows: the Windows object and the unit tests under wine"
ctest --preset windows -j"$jobs" || status=1
echo "test-windows: the end-to-end suites in the Windows Pd"
ONDAVI_PD="$pd" ONDAVI_MODULE_DIR="$PWD/build/windows" \
  ctest --test-dir build/tests --output-on-failure -j"$jobs" -L '^e2e$' || status=1
exit "$status"
