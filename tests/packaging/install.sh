#!/usr/bin/env bash
# `cmake --install` puts the object (stripped; the build folder keeps it
# whole), the help and voices patches, README and LICENSE, and nothing else, into
# PREFIX/ondavi~/; with a user's ~/.local/lib/pd/extra as
# the prefix Pd finds the object there by itself (no -path), and the
# installed help patch opens cleanly.  A fresh configure with no options
# (the README's) builds the object alone, looks for no test or benchmark
# library, and defaults the prefix to that folder.
#   install.sh BUILD_DIR SOURCE_DIR STRIP
. "$(dirname "$0")/lib.sh"
build=$1 src=$2 strip=$3

home="$scratch/home"
folder="$home/.local/lib/pd/extra/ondavi~"
cmake --install "$build" --prefix "$home/.local/lib/pd/extra" >"$scratch/install.log" || fail "install failed" "$scratch/install.log"
expected=$'LICENSE\nREADME.md\nondavi~-help.pd\nondavi~-voices.pd\nondavi~.pd_linux'
actual="$(cd "$folder" && find . -type f | sed 's#^\./##' | LC_ALL=C sort)"
[ "$actual" = "$expected" ] || fail "installed files differ: $(echo $actual)"
expect_stripped_copy "$folder/ondavi~.pd_linux" "$build/ondavi~.pd_linux" "$strip"

HOME="$home" pd_batch "$scratch/pd.log" -open "$folder/ondavi~-help.pd" -open "$here/quit-after-dsp.pd" \
  || fail "Pd failed" "$scratch/pd.log"
expect_clean_console "$scratch/pd.log"

HOME="$scratch/fresh" cmake -S "$src" -B "$scratch/configure" >"$scratch/configure.log" \
  || fail "configure failed" "$scratch/configure.log"
if grep -qiE '^(GTest|benchmark|ONDAVI_PD_BINARY|PKG_CONFIG)' "$scratch/configure/CMakeCache.txt"; then
  fail "the plain configure looked for what only the tests need" "$scratch/configure/CMakeCache.txt"
fi
grep -qxF "CMAKE_INSTALL_PREFIX:PATH=$scratch/fresh/.local/lib/pd/extra" "$scratch/configure/CMakeCache.txt" \
  || fail "the default prefix is not ~/.local/lib/pd/extra"
echo "install: $folder holds the four files, the object stripped, Pd finds it there;" \
     "a plain configure needs no test library and defaults the prefix to ~/.local/lib/pd/extra"
