#!/usr/bin/env bash
# The real Pd under valgrind: a patch that renders audio from 50 live ondavi~
# instances (every waveform, both modes, signal and scalar frequencies,
# modulated pulse widths, "max" and "approximate" sent to all of them on the
# way) while it creates and deletes ondavi~ objects 1000 times by messages to
# a subpatch, with DSP running.  At the end every instance is deleted (the
# tables are torn down), two are created again (the tables are rebuilt) and
# deleted again, the rendering is written out and Pd quits.
#
# Pass: no invalid read or write, no use of uninitialised memory and no bad
# free with a frame in the object's own code, no byte lost (or left
# allocated at exit) that the object's code allocated, the console shows the
# expected table builds and teardowns and no crash, and the rendering is
# finite and not silent.
#
# Usage: scripts/valgrind.sh [--report]
#   --report   write the figures into docs/reliability.md
# The patch is written and run by tests/valgrind/churn.cpp, through the
# end-to-end rig; its work files (patch, console, rendering) and valgrind's
# log are kept in build/valgrind/run/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
report=0
[ "${1:-}" = --report ] && report=1

# shellcheck source=lib/provenance.sh
. scripts/lib/provenance.sh
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
build=build/valgrind
run=$root/$build/run  # absolute: Pd runs in it
# Debug information for readable frames; the same code and flags otherwise.
build_preset valgrind >/dev/null
rm -rf "$run"
mkdir -p "$run"

# ------------------------------------------------------------------ the run
start=$(date +%s.%N)
status=0
"$build/tests/ondavi_churn" "$run" valgrind --leak-check=full --show-leak-kinds=all --num-callers=40 \
  --fullpath-after="$root/" --log-file="$run/valgrind.log" >"$run/churn.txt" || status=$?
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
cat "$run/churn.txt"
# figure NAME: a figure of the run's last line ("churn: rounds 167, ...").
figure() { sed -n "s/.* $1 \([0-9.]*\).*/\1/p" "$run/churn.txt"; }

# ------------------------------------------------------------------ the verdict
# valgrind's records are separated by lines holding the pid prefix alone.
# Ours are those with a frame in the object's sources.
awk '
  /^==[0-9]+== ?$/ { if (rec != "") print rec "\n"; rec = ""; next }
  { sub(/^==[0-9]+== /, ""); rec = rec $0 "\n" }
  END { if (rec != "") print rec }' "$run/valgrind.log" |
  awk -v RS= '/src\/(object|block|waves|tables|numeric)\// { print; print "" }' >"$run/ours.txt"

count() { grep -c -E "$1" "$run/ours.txt" || true; }
invalid=$(count '^(Invalid (read|write|free)|Mismatched free|Conditional jump|Use of uninitialised|Syscall param)')
lost=$(count 'bytes in [0-9,]+ blocks are (definitely|indirectly|possibly) lost')
# What is still reachable at exit from our frames is the class record and
# the symbols Pd keeps for the whole process (made inside ondavi_tilde_setup
# through class_new, class_addmethod and gensym); anything else would be
# memory the object left behind.
held=$(awk -v RS= '/still reachable/ && !/ondavi_tilde_setup/' "$run/ours.txt" | grep -c 'still reachable' || true)
summary=$(grep -E 'ERROR SUMMARY' "$run/valgrind.log" | sed 's/^==[0-9]*== //' | tail -1)
heap=$(grep -E 'total heap usage' "$run/valgrind.log" | sed 's/^==[0-9]*== *//' | tail -1)
pd_lost=$(grep -E 'definitely lost:' "$run/valgrind.log" | sed 's/^==[0-9]*== *//' | tail -1)

failed=0
fail() { echo "valgrind.sh: $*" >&2; failed=1; }
[ "$status" = 0 ] || fail "the run under valgrind failed (see above and $run/console.txt)"
[ "$invalid" = 0 ] || fail "$invalid invalid access record(s) in our code, see $run/ours.txt"
[ "$lost" = 0 ] || fail "$lost lost block record(s) allocated by our code, see $run/ours.txt"
[ "$held" = 0 ] || fail "$held record(s) of memory our code left allocated, see $run/ours.txt"

builds=$(figure builds) teardowns=$(figure teardowns) peak=$(figure peak)
printf 'valgrind: %s s; ours: %s invalid, %s lost, %s left; %s; %s; pd itself: %s; builds %s, teardowns %s, peak %s\n' \
  "$seconds" "$invalid" "$lost" "$held" "$summary" "$heap" "$pd_lost" "$builds" "$teardowns" "$peak"

if ((report)); then
  {
    echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(provenance)" \
         "(\`scripts/valgrind.sh --report\`), $(valgrind --version), $(${ONDAVI_PD:-pd} -version 2>&1 | awk '{ print $1; exit }'):"
    echo
    echo "- Patch: 50 live instances rendering $(figure seconds) s of audio at 44.1 kHz while $(figure created) ondavi~ objects" \
         "are created and deleted by messages to a subpatch ($(figure rounds) rounds of six, plus $(figure failed) creations" \
         "that fail), DSP running throughout; then every instance deleted, two created again and deleted again."
    echo "- Wall time under valgrind: $(printf '%.0f' "$seconds") s."
    echo "- Records with a frame in the object's code: $invalid invalid reads, writes or frees;" \
         "$lost lost blocks; $held blocks left allocated at exit (besides the class record and symbols from setup)."
    echo "- Table builds $builds, teardowns $teardowns; rendering peak $peak, no NaN."
    echo "- valgrind over the whole process: $summary; $heap; Pd's own leak summary: $pd_lost."
  } | scripts/report-section.sh valgrind
fi
exit "$failed"
