#!/usr/bin/env bash
# The package manager's archives of every platform, as a user gets them:
#   packages_load.sh DIR       # DIR holds the .dek files of scripts/packages.sh
# - each archive holds ondavi~/ with the help patch, its voices patch,
#   README, LICENSE and, for each platform in its name, the binary under the
#   name that platform's Pd loads; its objects list and SHA-256 beside it;
# - every ELF binary is for its processor, stripped, exports the setup
#   function, and loads on glibc 2.28 (tests/packaging/glibc_versions.sh);
#   the macOS file passes tests/macos/check_fat.sh (it cannot run here);
# - all archives unzipped into one externals folder, [ondavi~ saw 440] is
#   created from it and played in every host: Pd 0.51, 0.53 and 0.55 and
#   Pd64 0.55 (x86-64), the arm64 Pd 0.51, 0.53, 0.55 and Pd64 0.55 and the
#   armhf Pd 0.51 and 0.53 under qemu, the Windows Pd under wine.  Each host
#   must say (-verbose) that it opened its own binary, and each must record
#   the same samples as Pd 0.53 on x86-64.
# The hosts come from scripts/hosts.sh (prepared once).
. "$(dirname "$0")/lib.sh"
dir="$(cd "${1:?usage: packages_load.sh DIR}" && pwd)"
root="$(cd "$here/../.." && pwd)"
ext="$scratch/externals"
folder="$ext/ondavi~"

# The binary each platform tag stands for, and its format as readelf states
# it ("-" where it is no ELF file).
declare -A binary=(
  [Linux-amd64-32]=ondavi~.pd_linux [Linux-amd64-64]=ondavi~.linux-amd64-64.so
  [Linux-arm64-32]=ondavi~.l_arm64 [Linux-arm64-64]=ondavi~.linux-arm64-64.so
  [Linux-armv6-32]=ondavi~.l_arm
  [Windows-amd64-32]=ondavi~.dll [Windows-amd64-64]=ondavi~.windows-amd64-64.dll
  [Darwin-amd64-32]=ondavi~.d_fat [Darwin-arm64-32]=ondavi~.d_fat)
declare -A format=(
  [Linux-amd64-32]="ELF64 X86-64" [Linux-amd64-64]="ELF64 X86-64"
  [Linux-arm64-32]="ELF64 AArch64" [Linux-arm64-64]="ELF64 AArch64" [Linux-armv6-32]="ELF32 ARM"
  [Windows-amd64-32]=- [Windows-amd64-64]=- [Darwin-amd64-32]=- [Darwin-arm64-32]=-)
required=("${!binary[@]}")

# The archives: layout, companions, and the platforms they hold.
description="$(sed -n 's/^#X text [0-9]* [0-9]* DESCRIPTION \(.*\), f [0-9]*;$/\1/p' "$root/ondavi~-help.pd" | sed 's/ \\,/,/g')"
declare -A held=()
shopt -s nullglob
deks=("$dir"/ondavi~*.dek)
[ ${#deks[@]} -gt 0 ] || fail "no ondavi~ archives in $dir"
for dek in "${deks[@]}"; do
  name="$(basename "$dek")"
  [[ "$name" =~ ^ondavi~\[v[0-9]+\.[0-9]+\.[0-9]+\](\([A-Za-z]+-[a-z0-9]+-(32|64)\))+\.dek$ ]] \
    || fail "$name is not named as the package manager expects"
  tags="$(grep -o '([^)]*)' <<<"$name" | tr -d '()')"
  expected=$'ondavi~/LICENSE\nondavi~/README.md\nondavi~/ondavi~-help.pd\nondavi~/ondavi~-voices.pd'
  for tag in $tags; do
    [ -n "${binary[$tag]:-}" ] || fail "$name: no platform $tag"
    [ -z "${held[$tag]:-}" ] || fail "$tag is in $name and in ${held[$tag]}"
    held[$tag]=$name
    expected+=$'\n'"ondavi~/${binary[$tag]}"
  done
  expected="$(LC_ALL=C sort -u <<<"$expected")"
  unzip -tq "$dek" >"$scratch/unzip.log" 2>&1 || fail "$name does not test clean" "$scratch/unzip.log"
  actual="$(unzip -Z1 "$dek" | grep -v '/$' | LC_ALL=C sort)"
  [ "$actual" = "$expected" ] || fail "$name holds $(echo $actual), not $(echo $expected)"
  [ "$(cat "$dek.txt")" = "ondavi~	$description" ] || fail "$name: objects list '$(cat "$dek.txt")'"
  [ "$(cat "$dek.sha256")" = "$(sha256sum "$dek" | cut -d' ' -f1)" ] || fail "$name: the .sha256 does not match"
  unzip -qo "$dek" -d "$ext"
done
for tag in "${required[@]}"; do
  [ -n "${held[$tag]:-}" ] || fail "no archive holds $tag"
done
for f in ondavi~-help.pd ondavi~-voices.pd README.md LICENSE; do
  cmp -s "$folder/$f" "$root/$f" || fail "the packed $f differs from the source tree's"
done

# The binaries: each for its processor, stripped, the setup exported.
for tag in "${!held[@]}"; do
  [ "${format[$tag]}" != - ] || continue
  file="$folder/${binary[$tag]}"
  class="$(readelf -h "$file" | sed -n 's/^ *Class: *//p')" machine="$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')"
  [ "$class" = "${format[$tag]%% *}" ] && [[ "$machine" == *"${format[$tag]#* }" ]] \
    || fail "${binary[$tag]} is $class $machine, not ${format[$tag]}"
  sections="$(readelf -S "$file")" symbols="$(readelf --dyn-syms "$file")"
  if grep -q '\.symtab\|\.debug_' <<<"$sections"; then fail "${binary[$tag]} is not stripped"; fi
  grep -q ' ondavi_tilde_setup$' <<<"$symbols" || fail "${binary[$tag]} does not export ondavi_tilde_setup"
done
"$here/glibc_versions.sh" "$folder" || fail "a Linux binary needs more than glibc 2.28 has"
"$root/tests/macos/check_fat.sh" "$folder/ondavi~.d_fat" >"$scratch/fat.log" 2>&1 \
  || fail "the packed ondavi~.d_fat fails its check" "$scratch/fat.log"

# The hosts: a name, the platform tag, how slow it runs (for its time
# limit), Pd's version, and scripts/hosts.sh's arguments for it.
hosts=("pd053 Linux-amd64-32 1 0.53" "pd055 Linux-amd64-32 1 0.55 pd055" "pd64 Linux-amd64-64 1 0.55 pd64"
       "pd051 Linux-amd64-32 1 0.51 pd051" "pd051-arm64 Linux-arm64-32 20 0.51 pd051-arm64"
       "pd051-armhf Linux-armv6-32 20 0.51 pd051-armhf" "arm64 Linux-arm64-32 20 0.53 arm64"
       "armhf Linux-armv6-32 20 0.53 armhf" "pd055-arm64 Linux-arm64-32 20 0.55 pd055-arm64"
       "pd64-arm64 Linux-arm64-64 20 0.55 pd055-arm64 --pd64" "windows Windows-amd64-32 2 0.53 windows")
frames=4096

# play HOST VERSION: in its own folder, a patch records [ondavi~ saw 440]
# from the first DSP block on, writes it as 32-bit float WAV and quits with
# 7; the help patch is open beside it, and in Pd 0.54 and later the voices
# patch too.
play() {
  local host=$1 run="$scratch/$1" patches=(-open "$folder/ondavi~-help.pd")
  [[ "$2" < 0.54 ]] || patches+=(-open "$folder/ondavi~-voices.pd")
  mkdir -p "$run"
  pd_patch "$run/load.pd" 450 300
  pd_obj bang 10 10 loadbang
  pd_obj order 10 40 t b b b
  pd_obj osc 10 70 ondavi~ saw 440
  pd_obj rec 10 100 tabwrite~ rec
  pd_obj - 200 10 table rec "$frames"
  pd_obj later 10 130 delay 200
  pd_msg dsp 200 40 '\; pd dsp 1'
  pd_msg write 10 160 write -wave -bytes 4 saw.wav rec
  pd_obj files 10 190 soundfiler
  pd_msg quit 10 220 '\; pd quit 7'
  pd_connect "$bang" 0 "$order" 0
  pd_connect "$order" 2 "$dsp" 0
  pd_connect "$order" 1 "$rec" 0
  pd_connect "$order" 0 "$later" 0
  pd_connect "$osc" 0 "$rec" 0
  pd_connect "$later" 0 "$write" 0
  pd_connect "$write" 0 "$files" 0
  pd_connect "$files" 0 "$quit" 0
  local status=0
  (cd "$run" && pd_headless console.raw 60 -verbose -path "$ext" "${patches[@]}" -open "$run/load.pd") || status=$?
  tr -d '\r' <"$run/console.raw" >"$run/console.txt"
  echo "$status" >"$run/status"
}

# All hosts at once: the ones under qemu and wine wait on their emulators.
started=()
for entry in "${hosts[@]}"; do
  read -r host tag slowdown version args <<<"$entry"
  # shellcheck disable=SC2086  # the arguments are words
  if [ "$host" = pd053 ]; then words=pd; else words="$("$root/scripts/hosts.sh" $args)"; fi
  (ONDAVI_PD="$words" ONDAVI_PD_SLOWDOWN="$slowdown"; . "$root/scripts/lib/pd.sh"; play "$host" "$version") &
  started+=("$host $tag $version")
done
wait

# samples FILE: the recording's samples (the data chunk: the file's end) as
# Pd on x86-64 stores them.  [tabwrite~] stores a sample of exponent outside
# (-64, 64), -0 among them, as 0 in Pd on x86-64 and armhf and as it is on
# arm64 (m_pd.h's PD_BIGORSMALL), and Pd64 as 0 only zeros and subnormals:
# so every sample of magnitude 2^-64 and more is compared bit for bit.
samples() {
  tail -c $((frames * 4)) "$1" | perl -e 'local $/; my @u = unpack("V*", <STDIN>);
    for (@u) { $_ = 0 if ($_ & 0x20000000) == (($_ >> 1) & 0x20000000) } print pack("V*", @u)'
}

# Each host opened its own binary from the folder, created the object, and
# recorded the reference's samples.
reference="$scratch/pd053/saw.wav"
for entry in "${started[@]}"; do
  read -r host tag version <<<"$entry"
  run="$scratch/$host" console="$scratch/$host/console.txt" own="$folder/${binary[$tag]}"
  [ "$(cat "$run/status")" = 7 ] || fail "$host: Pd ended with $(cat "$run/status"), not 7" "$console"
  opened="$(sed -n 's/^\(verbose([0-9]*): \)\{0,1\}tried \(.*\) and succeeded$/\2/p' "$console" | grep '/ondavi~\.[^/]*$' || true)"
  [ "$opened" = "$own" ] || fail "$host opened '$opened', not $own" "$console"
  grep -qxF "ondavi~: creating look up tables" "$console" || fail "$host: ondavi~ did not set up" "$console"
  if grep -q "couldn't create" "$console"; then fail "$host: an object was not created" "$console"; fi
  if grep -qi "error" "$console"; then fail "$host: Pd printed an error (the help or voices patch?)" "$console"; fi
  [ -s "$run/saw.wav" ] || fail "$host: no recording" "$console"
  cmp -s <(samples "$run/saw.wav") <(samples "$reference") \
    || fail "$host: the recording differs from Pd 0.53's on x86-64"
  echo "packages_load: $host opened ${binary[$tag]} and played Pd 0.53's $frames samples;" \
       "the help patch$([[ "$version" < 0.54 ]] || echo " and the voices patch") opened cleanly"
done
echo "packages_load: $(samples "$reference" | od -An -tf4 -N16 -w16 | xargs) ..." \
     "($(wc -c <"$reference") bytes each)"
echo "packages_load: ${#deks[@]} archives, ${#held[@]} platforms, ${#started[@]} hosts"
