#!/usr/bin/env bash
# What Pd's package manager (deken, Help -> Find Packages) offers each
# platform, from the archives of scripts/packages.sh, asked of deken's own
# client code (deken_offers.tcl, with Debian's pd-deken):
#   deken_offers.sh DIR DEKEN_PLUGIN_TCL
# For each of the ten platforms as Pd reports them (Linux amd64 and arm64 at
# float size 32 and 64, armv7 and armv6 at 32, Windows amd64 at 32 and 64,
# macOS amd64 and arm64 at 32), exactly one archive must be offered, and
# the first of its files that Pd 0.55's loader tries there must be a binary
# for that processor and float size.
. "$(dirname "$0")/lib.sh"
dir="$(cd "${1:?usage: deken_offers.sh DIR DEKEN_PLUGIN_TCL}" && pwd)"
plugin="${2:?usage: deken_offers.sh DIR DEKEN_PLUGIN_TCL}"

# The platforms: OS, processor and word size as Pd reports them, float size.
platforms="Linux amd64 64 32
Linux amd64 64 64
Linux arm64 64 32
Linux arm64 64 64
Linux armv7 32 32
Linux armv6 32 32
Windows amd64 64 32
Windows amd64 64 64
Darwin amd64 64 32
Darwin arm64 64 32"

# loader_order OS CPU FLOATSIZE: the file name endings Pd 0.55 tries for an
# object, in its order (Pd's s_loader.c; on Linux as Debian 13's Pd 0.55 and
# Pd64 print them with -verbose on amd64, arm64 and armv7).  A double
# precision Pd tries only the names of its own float size and -0.
loader_order() {
  local os=$1 cpu=$2 float=$3 system ext
  case $os in
    Linux) system=linux ext=so ;;
    Windows) system=windows ext=dll ;;
    Darwin) system=darwin ext=so ;;
  esac
  echo ".$system-$cpu-$float.$ext .$system-$cpu-0.$ext"
  [ "$cpu" != armv7 ] || echo ".$system-armv6-32.$ext .$system-armv6-0.$ext"
  [ "$float" = 32 ] || return 0
  case $os-$cpu in
    Linux-amd64) echo ".l_amd64 .l_ia64 .pd_linux" ;;
    Linux-arm64) echo ".l_arm64 .pd_linux" ;;
    Linux-armv*) echo ".l_arm .pd_linux" ;;
    Windows-*) echo ".m_$cpu .dll" ;;
    Darwin-*) echo ".d_fat .d_$cpu .pd_darwin" ;;
  esac
}

# is_for FILE OS CPU FLOATSIZE: FILE is a binary for that processor and
# float size (a double precision build registers its class with class_new64).
is_for() {
  local file=$1 os=$2 cpu=$3 float=$4 new=class_new
  [ "$float" = 32 ] || new=class_new64
  case $os in
    Linux)
      local headers machine symbols
      headers=$(readelf -h "$file" 2>/dev/null) || { echo "not an ELF file"; return 1; }
      machine=$(sed -n 's/^ *Machine: *//p' <<<"$headers")
      case $cpu in
        amd64) [[ "$machine" == *X86-64 ]] ;;
        arm64) [ "$machine" = AArch64 ] ;;
        armv*) [ "$machine" = ARM ] && {
                 local arch
                 arch=$(readelf -A "$file" | sed -n 's/^ *Tag_CPU_arch: v\([0-9]*\).*/\1/p')
                 [ -n "$arch" ] && ((arch <= ${cpu#armv})); } ;;
      esac || { echo "$machine $(readelf -A "$file" | grep Tag_CPU_arch:)"; return 1; }
      symbols=$(readelf --dyn-syms -W "$file")
      grep -qE " UND $new$" <<<"$symbols" || { echo "does not call $new"; return 1; } ;;
    Windows)
      local table want_dll=pd.dll
      [ "$float" = 32 ] || want_dll=pd64.dll
      table=$(x86_64-w64-mingw32-objdump -p "$file" 2>/dev/null) || { echo "not a PE file"; return 1; }
      grep -q '^Magic.*20b' <<<"$table" && grep -qi "DLL Name: $want_dll$" <<<"$table" \
        && grep -qE "^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+$new$" <<<"$table" \
        || { echo "no x64 DLL taking $new from $want_dll"; return 1; } ;;
    Darwin)
      local arch=x86_64 slice="$scratch/slice"
      [ "$cpu" = amd64 ] || arch=$cpu
      llvm-lipo-14 -thin "$arch" -output "$slice" "$file" 2>/dev/null || { echo "no $arch slice"; return 1; }
      llvm-nm-14 -u "$slice" | grep -qx "_$new" || { echo "the $arch slice does not call $new"; return 1; } ;;
  esac
}

mapfile -t archives < <(cd "$dir" && ls ondavi~*.dek)
((${#archives[@]})) || fail "no ondavi~ archives in $dir"
tclsh "$here/deken_offers.tcl" "$plugin" "${archives[@]}" <<<"$platforms" >"$scratch/offers.txt" 2>"$scratch/tcl.log" \
  || fail "deken's client failed" "$scratch/tcl.log"

failures=0
while read -r os cpu _ float; do
  platform="$os-$cpu-$float"
  offered=$(awk -v p="$platform" '$1 == p && $2 != "-" { print $2 }' "$scratch/offers.txt")
  if [ "$(grep -c . <<<"$offered")" != 1 ]; then
    echo "FAIL: $platform is offered: ${offered:-nothing}" >&2
    failures=$((failures + 1))
    continue
  fi
  held=$(unzip -Z1 "$dir/$offered")
  first=""
  for ending in $(loader_order "$os" "$cpu" "$float"); do
    if grep -qxF "ondavi~/ondavi~$ending" <<<"$held"; then first="ondavi~$ending"; break; fi
  done
  if [ -z "$first" ]; then
    echo "FAIL: $platform: $offered holds no file that Pd loads there" >&2
    failures=$((failures + 1))
    continue
  fi
  unzip -p "$dir/$offered" "ondavi~/$first" >"$scratch/$first"
  if why=$(is_for "$scratch/$first" "$os" "$cpu" "$float"); then
    echo "deken_offers: $platform is offered $offered; Pd loads $first from it"
  else
    echo "FAIL: $platform: $first of $offered is not for it: $why" >&2
    failures=$((failures + 1))
  fi
done <<<"$platforms"
((failures == 0)) || fail "$failures of the ten platforms are not served"
