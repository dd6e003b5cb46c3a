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
#   passes only with the Linux bits;
# - the same for Pd64: the `windows64` preset (build/windows64), its imports
#   against pd64.dll, the end-to-end suites in the Windows Pd64 (0.53, which
#   has no multichannel signals), and, with a stand-in pd64.dll of a later
#   Pd64, that it finds the multichannel functions there
#   (tests/windows/pd64_multichannel.sh).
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

# One wineserver for every test, kept by an idle Pd (its pid ended when the
# script ends): a server started by a test's own program would hold that
# test's output open after it ends, for about three seconds, or for good
# once the idle Pd keeps that server.  So a server that is ending (a
# previous run's) is waited for, and the server is started by programs
# whose output goes nowhere: the idle Pd, and a cmd that returns once the
# server is up.
read -r -a words <<<"$pd"
wine=("${words[@]:0:${#words[@]}-1}")
timeout 10 "${wine[@]:0:${#wine[@]}-1}" wineserver -w || true
"${words[@]}" -nogui -nosound -nomidi -noprefs -stderr </dev/null >/dev/null 2>&1 &
keeper=$!
trap 'kill "$keeper" 2>/dev/null || true' EXIT
"${wine[@]}" cmd /c exit </dev/null >/dev/null 2>&1 || true

status=0
echo "test-windows: the Windows object and the unit tests under wine"
ctest --preset windows -j"$jobs" || status=1
echo "test-windows: the end-to-end suites in the Windows Pd"
ONDAVI_PD="$pd" ONDAVI_MODULE_DIR="$PWD/build/windows" \
  ctest --test-dir build/tests --output-on-failure -j"$jobs" -L '^e2e$' || status=1

# Pd64: the object for it (the windows64 preset), its imports against
# pd64.dll, and the end-to-end suites in the Windows Pd64.  Pd 0.53's Pd64
# loads only NAME.dll and NAME.m_amd64 (the names of Pd), so the object runs
# there under the name of Pd's (its own name is that of later Pd64s).
pd64="$(ONDAVI_JOBS="$jobs" scripts/hosts.sh windows64)"
pd_header="$(dirname "$(find "$hosts/windows/src" -maxdepth 3 -path '*/src/m_pd.h' | head -n 1)")"
cmake --preset windows64 "-DPD_INCLUDE_DIR=$pd_header" "-DONDAVI_WINDOWS_PD=$pd64" >/dev/null
cmake --build --preset windows64 -j"$jobs"
mkdir -p build/windows64/pd053
cp "build/windows64/ondavi~.windows-amd64-64.dll" "build/windows64/pd053/ondavi~.dll"
echo "test-windows: Pd64: the object's imports, and the end-to-end suites in the Windows Pd64"
ctest --test-dir build/windows64 --output-on-failure -R '^windows\.imports$' || status=1
echo "test-windows: Pd64: the multichannel functions found in pd64.dll (a stand-in of Pd64 0.55)"
ONDAVI_WINE="${wine[*]}" tests/windows/pd64_multichannel.sh "build/windows64/ondavi~.windows-amd64-64.dll" || status=1
ONDAVI_PD="$pd64" ONDAVI_MODULE_DIR="$PWD/build/windows64/pd053" \
  ctest --test-dir build/tests --output-on-failure -j"$jobs" -L '^e2e$' || status=1
exit "$status"
