#!/usr/bin/env bash
# Reads the universal macOS object and checks what this machine can check
# without a Mac:
#   tests/macos/check_fat.sh FILE [PD]
# - exactly the x86_64 and arm64 slices, each a bundle (MH_BUNDLE, flags
#   NOUNDEFS DYLDLINK TWOLEVEL, as Apple's linker makes a plug-in that a
#   host dlopens) for macOS 10.13 (x86_64) and 11.0 (arm64) and later;
# - _ondavi_tilde_setup the one symbol exported;
# - /usr/lib/libSystem.B.dylib the one library used;
# - every undefined symbol either bound to libSystem, or left to be found in
#   the host (dynamic lookup, bound flat-namespace: wherever the host has
#   it) and exported by Pd (the pd binary PD, default the one on PATH: the
#   same API as Pd on macOS);
# - the arm64 slice carries an ad-hoc code signature whose page hashes match
#   the slice (the kernel refuses unsigned or mismatched code on Apple
#   silicon);
# - the x86_64 slice has AVX2 code and asks the processor for it (cpuid,
#   xgetbv) before using it;
# - no fused multiply-add anywhere (clang fuses by default on arm64 unless
#   told -ffp-contract=off; a fused result rounds once where the plain
#   one rounds twice).
# Needs llvm-14 (llvm-lipo-14, llvm-objdump-14, llvm-nm-14).
set -euo pipefail
file=${1:?usage: check_fat.sh FILE [PD]}
pd=${2:-$(command -v pd || true)}
[ -n "$pd" ] || { echo "check_fat: no pd binary to take Pd's symbols from" >&2; exit 2; }
pd=$(readlink -f "$pd")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }

archs=$(llvm-lipo-14 -archs "$file" | xargs -n 1 | sort | xargs)
if [ "$archs" = "arm64 x86_64" ]; then pass "slices: $archs"; else fail "slices: '$archs', wanted arm64 and x86_64"; fi

nm -D --defined-only "$pd" | awk '{ print "_" $NF }' | sort -u >"$work/pd.txt"

for arch in x86_64 arm64; do
  slice="$work/$arch"
  llvm-lipo-14 -thin "$arch" -output "$slice" "$file" 2>/dev/null || { fail "$arch: no slice"; continue; }
  llvm-objdump-14 --macho --private-headers "$slice" >"$work/$arch.headers"
  headers="$work/$arch.headers"

  # The Mach header line after the column titles: magic cputype subtype caps
  # filetype ncmds sizeofcmds flags.
  read -r _ cpu subtype _ filetype _ _ flags < <(sed -n '/magic cputype/{n;p;q}' "$headers")
  want_cpu=$([ "$arch" = arm64 ] && echo ARM64 || echo X86_64)
  if [ "$cpu" = "$want_cpu" ] && [ "$subtype" = ALL ] && [ "$filetype" = BUNDLE ] \
     && [ "$flags" = "NOUNDEFS DYLDLINK TWOLEVEL" ]; then
    pass "$arch: $cpu $subtype $filetype, $flags"
  else
    fail "$arch: header says $cpu $subtype $filetype, flags $flags"
  fi

  # Minimum macOS: LC_BUILD_VERSION (minos) or, below 10.14, LC_VERSION_MIN_MACOSX.
  min=$(awk '/cmd LC_BUILD_VERSION/ { b = 1 } b && $1 == "minos" { print $2; exit }
             /cmd LC_VERSION_MIN_MACOSX/ { v = 1 } v && $1 == "version" { print $2; exit }' "$headers")
  platform=$(awk '$1 == "platform" { print $2; exit }' "$headers")
  want_min=$([ "$arch" = arm64 ] && echo 11.0 || echo 10.13)
  if [ "$min" = "$want_min" ] && { [ -z "$platform" ] || [ "$platform" = macos ]; }; then
    pass "$arch: macOS $min and later"
  else
    fail "$arch: minimum '$min' (platform '${platform:-}'), wanted macOS $want_min"
  fi

  # Exported: what dyld sees (the exports trie) and the symbol table.
  exports=$(llvm-objdump-14 --macho --exports-trie "$slice" | awk '/^0x/ { print $2 }' | tr '\n' ' ')
  globals=$(llvm-nm-14 -m -g --defined-only "$slice" | grep ' external ' | grep -v 'private external' \
            | awk '{ print $NF }' | tr '\n' ' ')
  if [ "$exports" = "_ondavi_tilde_setup " ] && [ "$globals" = "_ondavi_tilde_setup " ]; then
    pass "$arch: exports _ondavi_tilde_setup only"
  else
    fail "$arch: exports '$exports', global symbols '$(echo "$globals" | cut -c1-300)'"
  fi

  libs=$(awk '/cmd LC_(LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD|LOAD_UPWARD)_DYLIB/ { d = 1; next }
              d && $1 == "name" { print $2; d = 0 }' "$headers" | tr '\n' ' ')
  if [ "$libs" = "/usr/lib/libSystem.B.dylib " ]; then pass "$arch: uses libSystem only"; else fail "$arch: uses '$libs'"; fi

  # Undefined symbols: "(from libSystem)" or "(dynamically looked up)".
  llvm-nm-14 -m -u "$slice" | sed 's/^ *(undefined) \(weak \)\{0,1\}external //' >"$work/$arch.undefined"
  looked_up=$(sed -n 's/ (dynamically looked up)$//p' "$work/$arch.undefined" | sort -u)
  others=$(grep -v -e ' (from libSystem)$' -e ' (dynamically looked up)$' "$work/$arch.undefined" || true)
  not_pd=$(comm -23 <(echo "$looked_up") "$work/pd.txt" | tr '\n' ' ')
  # Every binding of a host symbol, from the bind tables: flat-namespace.
  not_flat=$(llvm-objdump-14 --macho --bind --lazy-bind "$slice" \
             | awk -v list="$(echo "$looked_up" | tr '\n' ' ')" 'BEGIN { split(list, l, " "); for (i in l) pd[l[i]] = 1 }
                 ($NF in pd) && $(NF - 1) != "flat-namespace" { print $NF }' | sort -u | tr '\n' ' ')
  if [ -z "${not_flat// /}" ]; then pass "$arch: the host's symbols bound flat-namespace"; else fail "$arch: bound to a library: $not_flat"; fi
  if [ -z "$others" ] && [ -z "${not_pd// /}" ]; then
    pass "$arch: $(grep -c ' (from libSystem)$' "$work/$arch.undefined") symbols from libSystem," \
         "$(echo "$looked_up" | grep -c .) from Pd: $(echo "$looked_up" | tr '\n' ' ')"
  else
    [ -z "$others" ] || fail "$arch: undefined symbols bound elsewhere: $(echo "$others" | tr '\n' ' ')"
    [ -z "${not_pd// /}" ] || fail "$arch: left to the host but not exported by $pd: $not_pd"
  fi
done

# The arm64 code signature: a SuperBlob holding a CodeDirectory whose SHA-256
# page hashes cover the slice up to the signature.
slice="$work/arm64"
if [ -f "$slice" ]; then
  be32() { od -An -tu4 --endian=big -j "$1" -N 4 "$slice" | tr -d ' '; }
  u8() { od -An -tu1 -j "$1" -N 1 "$slice" | tr -d ' '; }
  dataoff=$(awk '/cmd LC_CODE_SIGNATURE/ { s = 1 } s && $1 == "dataoff" { print $2; exit }' "$work/arm64.headers")
  if [ -z "$dataoff" ]; then
    fail "arm64: no LC_CODE_SIGNATURE"
  elif [ "$(be32 "$dataoff")" != $((0xfade0cc0)) ]; then
    fail "arm64: LC_CODE_SIGNATURE does not point at a signature"
  else
    cd_at=""
    count=$(be32 $((dataoff + 8)))
    for ((i = 0; i < count; i++)); do
      if [ "$(be32 $((dataoff + 12 + 8 * i)))" = 0 ]; then cd_at=$((dataoff + $(be32 $((dataoff + 16 + 8 * i))))); fi
    done
    if [ -z "$cd_at" ] || [ "$(be32 "$cd_at")" != $((0xfade0c02)) ]; then
      fail "arm64: signature without a code directory"
    else
      flags=$(be32 $((cd_at + 12)))
      hash_offset=$(be32 $((cd_at + 16)))
      slots=$(be32 $((cd_at + 28)))
      limit=$(be32 $((cd_at + 32)))
      hash_size=$(u8 $((cd_at + 36)))
      hash_type=$(u8 $((cd_at + 37)))
      page=$((1 << $(u8 $((cd_at + 39)))))
      bad=0
      for ((i = 0; i < slots; i++)); do
        length=$((limit - i * page < page ? limit - i * page : page))
        have=$(od -An -tx1 -v -j $((cd_at + hash_offset + i * hash_size)) -N "$hash_size" "$slice" | tr -d ' \n')
        want=$(dd if="$slice" iflag=skip_bytes,count_bytes skip=$((i * page)) count="$length" 2>/dev/null \
               | sha256sum | cut -c1-64)
        [ "$have" = "$want" ] || bad=$((bad + 1))
      done
      if [ $((flags & 2)) -ne 2 ] || [ "$hash_type" != 2 ] || [ "$hash_size" != 32 ]; then
        fail "arm64: signature flags $flags, hash type $hash_type (wanted ad-hoc, SHA-256)"
      elif [ "$limit" != "$dataoff" ] || [ "$bad" != 0 ]; then
        fail "arm64: signature covers $limit of $dataoff bytes, $bad of $slots page hashes differ"
      else
        pass "arm64: ad-hoc signature, $slots page hashes of $page bytes match"
      fi
    fi
  fi
fi

# The x86_64 AVX2 path and its run-time check.
if [ -f "$work/x86_64" ]; then
  llvm-objdump-14 -d --no-show-raw-insn "$work/x86_64" >"$work/x86_64.s"
  ymm=$(grep -c '%ymm' "$work/x86_64.s" || true)
  cpuid=$(grep -c -w 'cpuid' "$work/x86_64.s" || true)
  xgetbv=$(grep -c -w 'xgetbv' "$work/x86_64.s" || true)
  if [ "$ymm" -gt 0 ] && [ "$cpuid" -gt 0 ] && [ "$xgetbv" -gt 0 ]; then
    pass "x86_64: $ymm instructions on ymm registers, cpuid and xgetbv to choose them"
  else
    fail "x86_64: ymm $ymm, cpuid $cpuid, xgetbv $xgetbv"
  fi
fi

for arch in x86_64 arm64; do
  [ -f "$work/$arch" ] || continue
  fused=$(llvm-objdump-14 -d --no-show-raw-insn "$work/$arch" \
          | grep -c -E '[[:space:]](fn?m(add|sub)|fml[as]|vfn?m(add|sub)[0-9a-z]*)[[:space:]]' || true)
  if [ "$fused" = 0 ]; then pass "$arch: no fused multiply-add"; else fail "$arch: $fused fused multiply-adds"; fi
done

[ "$failures" = 0 ] || { echo "check_fat: $failures failed" >&2; exit 1; }
