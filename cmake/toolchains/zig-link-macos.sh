#!/bin/sh
# Links a loadable object for macOS from objects compiled by `zig c++`:
#   zig-link-macos.sh OUTPUT OBJECT... [-lLIB...]
# The environment names the tools and the target (see zig.cmake):
# ZIG, ONDAVI_ZIG_TARGET, ONDAVI_LD64, ONDAVI_NM, ONDAVI_MACHO_ARCH,
# ONDAVI_MACHO_MIN (the deployment target), ONDAVI_LIBSYSTEM_DIR and
# ONDAVI_LIBSYSTEM (a libSystem description, System.11 say).
#
# Zig 0.11's own Mach-O linker lists every hidden symbol as exported and
# adds Zig's compiler-rt, whose functions (sin, memcpy, ...) a library then
# exports and calls in place of libSystem's.  So zig only builds its libc++
# and libc++abi here (its link, whose output is thrown away, names their
# archives), and LLVM's Mach-O linker makes the object, a bundle (MH_BUNDLE:
# what a host loads with dlopen and that takes the host's symbols by dynamic
# lookup, as Apple's linker makes such plug-ins): libc++ linked in,
# libSystem the one library used, the objects' default-visibility symbols the
# only ones exported, the host's functions left to be found when the host
# loads the object (-undefined dynamic_lookup), and on arm64 the ad-hoc code
# signature Apple silicon requires (lld adds it there by default).
set -eu
out=$1
shift
objects=""
for arg in "$@"; do
  case $arg in
    -lm | -lc | -lpthread | -lSystem*) ;;  # all in libSystem, which is always used
    -l*) echo "zig-link-macos: no library but libSystem may be linked ($arg)" >&2; exit 1 ;;
    *) objects="$objects $arg" ;;
  esac
done

work="$out.link"
rm -rf "$work"
mkdir -p "$work"
# shellcheck disable=SC2086  # object paths are CMake's, without blanks
"$ZIG" build-lib -dynamic -target "$ONDAVI_ZIG_TARGET" -OReleaseFast -fno-compiler-rt \
  -fallow-shlib-undefined -lc++ -L"$ONDAVI_LIBSYSTEM_DIR" -l"$ONDAVI_LIBSYSTEM" \
  $objects -femit-bin="$work/zig.dylib" --verbose-link 2>"$work/zig-link.txt" \
  || { cat "$work/zig-link.txt" >&2; exit 1; }
archives=$(grep '^zig ld ' "$work/zig-link.txt" | tr ' ' '\n' | grep -E '/libc\+\+(abi)?\.a$' || true)
[ "$(echo "$archives" | grep -c .)" = 2 ] \
  || { echo "zig-link-macos: libc++ and libc++abi not found in zig's link:" >&2; cat "$work/zig-link.txt" >&2; exit 1; }

# shellcheck disable=SC2086
"$ONDAVI_NM" -g -m --defined-only $objects | grep ' external ' | grep -v 'private external' | awk '{ print $NF }' \
  | sort -u >"$work/exported.txt"
[ -s "$work/exported.txt" ] || { echo "zig-link-macos: the objects export nothing" >&2; exit 1; }

# shellcheck disable=SC2086
"$ONDAVI_LD64" -bundle -arch "$ONDAVI_MACHO_ARCH" -platform_version macos "$ONDAVI_MACHO_MIN" 11.0 \
  -undefined dynamic_lookup -dead_strip \
  -exported_symbols_list "$work/exported.txt" \
  $objects $archives -L"$ONDAVI_LIBSYSTEM_DIR" -l"$ONDAVI_LIBSYSTEM" -o "$out"
rm -rf "$work"
