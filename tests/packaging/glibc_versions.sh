#!/usr/bin/env bash
# The Linux binaries in a folder load on every system with glibc 2.28 and
# later (Debian 10, Ubuntu 18.10, Raspberry Pi OS Buster and later):
#   glibc_versions.sh FOLDER
# - no symbol version above GLIBC_2.28, none above GLIBCXX_3.4.25 or
#   CXXABI_1.3.11 (GCC 8's libstdc++), and no library but glibc's and the
#   C++ runtime's that every such system has;
# - where the object may take its sines from the running glibc (x86-64 and
#   arm64: numeric results fixed to glibc 2.36's), sin and sinf are glibc's,
#   imported, never a copy of another library's linked in;
# - the 32-bit ARM binary is ARMv6 with VFPv2, hard float, without NEON
#   (a Raspberry Pi 1 or Zero runs it, and so does every later one).
# Every ELF file named ondavi~.* in FOLDER is read (readelf).
set -euo pipefail
folder="${1:?usage: glibc_versions.sh FOLDER}"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# newer VERSION LIMIT: VERSION sorts after LIMIT.
newer() { [ "$1" != "$2" ] && [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -n 1)" = "$1" ]; }

system_libs="libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1 libstdc++.so.6 libgcc_s.so.1"
checked=0
for file in "$folder"/ondavi~.*; do
  [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
  name=$(basename "$file")
  checked=$((checked + 1))
  dynamic=$(readelf -d "$file") versions=$(readelf -V "$file") symbols=$(readelf --dyn-syms -W "$file")
  headers=$(readelf -h "$file")

  for lib in $(sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' <<<"$dynamic"); do
    case " $system_libs " in *" $lib "*) ;; *) fail "$name needs $lib" ;; esac
  done
  # The versions it needs, from .gnu.version_r: "Name: GLIBC_2.17  Flags..."
  needed=$(grep -oE 'Name: (GLIBC|GLIBCXX|CXXABI)_[0-9.]+' <<<"$versions" | sed 's/^Name: //' | sort -uV)
  highest=""
  for version in $needed; do
    case $version in
      GLIBC_*) limit=GLIBC_2.28 ;;
      GLIBCXX_*) limit=GLIBCXX_3.4.25 ;;
      CXXABI_*) limit=CXXABI_1.3.11 ;;
    esac
    if newer "${version#*_}" "${limit#*_}"; then fail "$name needs $version (at most $limit)"; fi
    highest=$version
  done

  machine=$(sed -n 's/^ *Machine: *//p' <<<"$headers")
  if [[ "$machine" == *X86-64* || "$machine" == *AArch64* ]]; then
    for fn in sin sinf; do
      grep -qE " UND ${fn}@GLIBC_[0-9.]+( \([0-9]+\))?$" <<<"$symbols" \
        || fail "$name does not take $fn from glibc"
    done
  fi
  if [[ "$machine" == ARM ]]; then
    attributes=$(readelf -A "$file")
    grep -qx '  Tag_CPU_arch: v6' <<<"$attributes" || fail "$name is not ARMv6: $(grep Tag_CPU_arch: <<<"$attributes")"
    grep -qx '  Tag_FP_arch: VFPv2' <<<"$attributes" || fail "$name does not use VFPv2 alone"
    grep -qx '  Tag_ABI_VFP_args: VFP registers' <<<"$attributes" \
      || grep -q 'Flags:.*hard-float' <<<"$headers" || fail "$name is not hard float"
    if grep -q 'Tag_Advanced_SIMD_arch' <<<"$attributes"; then fail "$name uses NEON"; fi
  fi
  echo "glibc_versions: $name ($machine) needs at most ${highest:-no version}"
done
((checked > 0)) || fail "no ELF file named ondavi~.* in $folder"
((failures == 0))
