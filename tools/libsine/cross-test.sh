#!/bin/sh
# Builds the sine's unit test (tests/unit/test_libsine.cpp) for another
# platform and runs it there: `windows` (mingw-w64, under wine) or `arm64`
# (under qemu-user).  The test compares with the glibc results recorded on
# Linux x86-64, and on arm64 directly with that platform's glibc as well.
# Packages: g++-mingw-w64-x86-64 wine wine64, or g++-aarch64-linux-gnu
# qemu-user; googletest (its sources, /usr/src/googletest).
set -eu
target=${1:?usage: cross-test.sh windows|arm64}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONDAVI_LIBSINE_BUILD:-$root/build-libsine}/$target
gtest=/usr/src/googletest/googletest
mkdir -p "$build"
case $target in
windows)
  cxx=x86_64-w64-mingw32-g++-posix
  link="-static -static-libgcc -static-libstdc++"
  exe=$build/test_libsine.exe
  run() { WINEPREFIX=$build/wineprefix WINEDEBUG=-all timeout 600 wine "$@"; } ;;
arm64)
  cxx=aarch64-linux-gnu-g++
  link="-pthread"
  exe=$build/test_libsine
  run() { timeout 600 qemu-aarch64 -L /usr/aarch64-linux-gnu "$@"; } ;;
*) echo "unknown target $target" >&2; exit 2 ;;
esac
flags="-std=c++20 -O2 -ffp-contract=off -fno-fast-math"
if [ ! -f "$build/gtest.a" ]; then
  $cxx $flags -I$gtest/include -I$gtest -c $gtest/src/gtest-all.cc -o "$build/gtest-all.o"
  $cxx $flags -I$gtest/include -c $gtest/src/gtest_main.cc -o "$build/gtest_main.o"
  ar rcs "$build/gtest.a" "$build/gtest-all.o" "$build/gtest_main.o"
fi
$cxx $flags -Wall -Wextra -I"$root/src" -I$gtest/include -o "$exe" \
  "$root/tests/unit/test_libsine.cpp" "$root/src/numeric/libsine.cpp" "$build/gtest.a" $link
run "$exe"
