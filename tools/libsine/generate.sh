#!/bin/sh
# Regenerates src/numeric/libsine_table.inc: the table build's arguments where
# glibc's sin and sinf differ from the correctly rounded sine, with glibc's
# results, and the digests of all of glibc's results.  Run on Linux x86-64
# with the glibc the expected signals come from (2.36, Debian 12).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONDAVI_LIBSINE_BUILD:-$root/build-libsine}
mkdir -p "$build"
flags="-std=c++20 -O2 -ffp-contract=off -fno-fast-math -Wall -Wextra"
# The correctly rounded sine alone: an empty exception table.
mkdir -p "$build/empty"
cat > "$build/empty/libsine_table.inc" <<'INC'
inline constexpr std::array<t_ondavi_sinexception, 0> ondavi_sin_exceptions{};
inline constexpr std::array<t_ondavi_sinexception, 0> ondavi_sinf_exceptions{};
INC
# libsine.cpp includes its table from its own folder first, so build a copy.
cp "$root/src/numeric/libsine.cpp" "$root/src/numeric/libsine.h" "$root/src/numeric/libsine_constants.inc" "$build/empty/"
g++ $flags -o "$build/generate" "$root/tools/libsine/generate.cpp" "$build/empty/libsine.cpp" -lquadmath
"$build/generate" "$build/libsine_table.inc"
cp "$build/libsine_table.inc" "$root/src/numeric/libsine_table.inc"
echo "wrote src/numeric/libsine_table.inc"
