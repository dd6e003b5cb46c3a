#!/usr/bin/env bash
# A click on any message box of the help patch or the demo leaves Pd
# running: every message box of both (subpatches included) is clicked, in
# file order, in one Pd; the demo's render-by-hand message renders into the
# scratch folder, and 15 s of logical time later, well after that render is
# written, Pd must still be there to print so.  The same clicks after
# "ondavi-demo-quit 1", as scripts/render-demo.sh sends it, must end Pd
# when the render is written, before that line.
#   clicks.sh OBJECT_DIR SOURCE_DIR PYTHON
. "$(dirname "$0")/lib.sh"
objdir=$1 src=$2 python=$3

mkdir -p "$scratch/patches" "$scratch/out"
cp "$src"/demo/*.pd "$scratch/patches/"
mapfile -t clicks < <("$python" "$here/clicks.py" "$scratch/patches" "$scratch/out" \
                        "$src/ondavi~-help.pd" "$src/ondavi~-voices.pd" "$src/demo/ondavi~-demo.pd")
((${#clicks[@]} > 30)) || fail "only ${#clicks[@]} message boxes found"
cat >"$scratch/guard.pd" <<'PATCH'
#N canvas 0 0 300 200 12;
#X obj 10 10 loadbang;
#X obj 10 40 delay 15000;
#X msg 10 70 ondavi-clicks: still running;
#X obj 10 100 print;
#X obj 10 130 s pd;
#X msg 150 70 quit;
#X connect 0 0 1 0;
#X connect 1 0 2 0;
#X connect 2 0 3 0;
#X connect 1 0 5 0;
#X connect 5 0 4 0;
PATCH
sends=()
for name in "${clicks[@]}"; do sends+=(-send "$name bang"); done
opens=(-path "$objdir" -open "$scratch/patches/ondavi~-help.pd" -open "$scratch/patches/ondavi~-demo.pd"
       -open "$scratch/guard.pd")

pd_batch "$scratch/clicks.log" "${opens[@]}" "${sends[@]}" || fail "Pd failed" "$scratch/clicks.log"
grep -q "ondavi-clicks: still running" "$scratch/clicks.log" || fail "a click quit Pd" "$scratch/clicks.log"
[ -s "$scratch/out/saw.wav" ] && [ -s "$scratch/out/phasor-saw.wav" ] || fail "the demo's render message wrote no files" "$scratch/clicks.log"

rm -f "$scratch"/out/*.wav
pd_batch "$scratch/quit.log" "${opens[@]}" -send "ondavi-demo-quit 1" "${sends[@]}" || fail "Pd failed" "$scratch/quit.log"
if grep -q "ondavi-clicks: still running" "$scratch/quit.log"; then
  fail "after ondavi-demo-quit 1 the demo did not quit Pd" "$scratch/quit.log"
fi
[ -s "$scratch/out/phasor-saw.wav" ] || fail "Pd quit before the render was written" "$scratch/quit.log"
echo "clicks: ${#clicks[@]} message boxes clicked, Pd kept running; it quits only when asked"
