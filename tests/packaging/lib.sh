# Shared by the packaging tests: strict mode, the test's own folder, a
# scratch folder removed when the test ends, Pd run headless, and failing
# with Pd's console shown.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# pd_batch LOGFILE ARGS...: Pd as a test host, bounded in time.
pd_batch() {
  local log=$1
  shift
  timeout 120 pd -nogui -nosound -nomidi -batch -nrt -stderr -noprefs -r 44100 "$@" >"$log" 2>&1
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
# The help patch's voices window needs [snake~] (Pd 0.54 and later): in an
# older Pd its boxes, and only they, may fail to create.
expect_clean_console() {
  grep -q "ondavi~: creating look up tables" "$1" || fail "ondavi~ was not loaded" "$1"
  sed -E '/^(verbose\(0\): )?snake~ (in|out) [0-9]+$/{N;/couldn.t create$/d}' "$1" >"$1.checked"
  if grep -qiE "error|couldn't create" "$1.checked"; then
    fail "Pd printed an error or could not create an object" "$1"
  fi
}
