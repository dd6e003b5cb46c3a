# Shared by the packaging tests: strict mode, the test's own folder, a
# scratch folder removed when the test ends, Pd run headless, and failing
# with Pd's console shown.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=../../scripts/lib/pd.sh
. "$here/../../scripts/lib/pd.sh"

# pd_batch LOGFILE ARGS...: Pd as a test host, bounded in time.
pd_batch() {
  local log=$1
  shift
  pd_headless "$log" 120 "$@"
}

# fail MESSAGE [LOGFILE]: report, show the log if there is one, stop.
fail() {
  echo "FAIL: $1" >&2
  if [ -n "${2:-}" ] && [ -f "$2" ]; then
    sed 's/^/  pd: /' "$2" >&2
  fi
  exit 1
}

# expect_clean_console LOGFILE: ondavi~ loaded, and nothing went wrong.
expect_clean_console() {
  grep -q "ondavi~: creating look up tables" "$1" || fail "ondavi~ was not loaded" "$1"
  if grep -qiE "error|couldn't create" "$1"; then
    fail "Pd printed an error or could not create an object" "$1"
  fi
}

# expect_stripped_copy COPY BUILT STRIP: COPY is the built object BUILT
# stripped (as the install and the package strip it), it has no symbol table
# left while BUILT keeps its own, and it still exports the setup function.
expect_stripped_copy() {
  local copy=$1 built=$2 strip=$3
  "$strip" --strip-unneeded -o "$scratch/stripped" "$built" || fail "$strip failed on $built"
  cmp -s "$copy" "$scratch/stripped" || fail "$copy is not the built object, stripped"
  # Whole listings into grep: with pipefail, grep -q leaving early would
  # fail the pipe through readelf's broken pipe.
  local built_sections copy_sections copy_symbols
  built_sections=$(readelf -S "$built") copy_sections=$(readelf -S "$copy") copy_symbols=$(readelf --dyn-syms "$copy")
  grep -q '\.symtab' <<<"$built_sections" || fail "the built object has lost its symbol table"
  if grep -q '\.symtab\|\.debug_' <<<"$copy_sections"; then fail "$copy still has symbols"; fi
  grep -q ' ondavi_tilde_setup$' <<<"$copy_symbols" || fail "$copy does not export ondavi_tilde_setup"
}
