#!/usr/bin/env bash
# The `dek` target builds the package manager's archive: a valid zip holding
# one top folder ondavi~/ with the built object (stripped), the help and
# voices patches, README and LICENSE; its objects list (one line: the class, a tab, the description of
# the help patch's META); and its SHA-256.
#   dek.sh BUILD_DIR SOURCE_DIR DEK_PATH STRIP
. "$(dirname "$0")/lib.sh"
build=$1 src=$2 dek=$3 strip=$4

cmake --build "$build" --target dek >"$scratch/build.log" 2>&1 || fail "the dek target failed" "$scratch/build.log"
[ -s "$dek" ] || fail "no $dek"
[ "$(head -c 4 "$dek" | od -An -tx1 | tr -d ' ')" = "504b0304" ] || fail "not a zip archive"
unzip -tq "$dek" >"$scratch/build.log" 2>&1 || fail "the archive does not test clean" "$scratch/build.log"

expected=$'ondavi~/LICENSE\nondavi~/README.md\nondavi~/ondavi~-help.pd\nondavi~/ondavi~-voices.pd\nondavi~/ondavi~.pd_linux'
actual="$(unzip -Z1 "$dek" | grep -v '/$' | LC_ALL=C sort)"
[ "$actual" = "$expected" ] || fail "archive layout differs: $(echo $actual)"
[ -z "$(unzip -Z1 "$dek" | grep -v '^ondavi~/')" ] || fail "an entry lies outside ondavi~/"
unzip -p "$dek" 'ondavi~/ondavi~.pd_linux' >"$scratch/packed.pd_linux"
expect_stripped_copy "$scratch/packed.pd_linux" "$build/ondavi~.pd_linux" "$strip"
unzip -p "$dek" 'ondavi~/ondavi~-help.pd' | cmp -s - "$src/ondavi~-help.pd" || fail "the packed help patch differs"

description="$(sed -n 's/^#X text [0-9]* [0-9]* DESCRIPTION \(.*\), f [0-9]*;$/\1/p' "$src/ondavi~-help.pd" | sed 's/ \\,/,/g')"
[ -n "$description" ] || fail "the help patch's META has no DESCRIPTION"
[ "$(cat "$dek.txt")" = "ondavi~	$description" ] || fail "objects list: '$(cat "$dek.txt")' is not 'ondavi~<TAB>$description'"
[ "$(wc -l <"$dek.txt")" -eq 1 ] || fail "the objects list is not one line"
[ "$(cat "$dek.sha256")" = "$(sha256sum "$dek" | cut -d' ' -f1)" ] || fail "the .sha256 does not match"
echo "dek: $(basename "$dek") with ondavi~/ and its five files (the object stripped, $(wc -c <"$scratch/packed.pd_linux") bytes)," \
     "objects list and SHA-256"
