#!/usr/bin/env bash
# The help patch opens in the real Pd and runs with DSP on, printing no error
# and no "couldn't create" (in every Pd from 0.51 on: the voices, which need
# Pd 0.54, are in a patch of their own that it opens on a click).  It never
# quits Pd itself (a quitting patch is opened beside it), holds an example of
# every waveform and a message box for every message, starts as Pd's own
# help patches do (an object box of the class, "<= click" beside
# [pd reference], an "updated for" line), and its META names the project's
# version.
#   help_patch.sh OBJECT_DIR SOURCE_DIR VERSION
. "$(dirname "$0")/lib.sh"
objdir=$1 src=$2 version=$3
help="$src/ondavi~-help.pd"

if grep -q 'pd quit' "$help"; then fail "the help patch quits Pd"; fi
pd_batch "$scratch/pd.log" -path "$objdir" -open "$help" -open "$here/quit-after-dsp.pd" || fail "Pd failed" "$scratch/pd.log"
expect_clean_console "$scratch/pd.log"

for wave in saw rsaw square triangle sawtriangle pulse; do
  grep -qE "^#X obj [0-9]+ [0-9]+ ondavi~ $wave[ ;]" "$help" || fail "no [ondavi~ $wave] example"
done
for message in type cutoff max approximate print testsine; do
  grep -qE "^#X msg [0-9]+ [0-9]+ $message " "$help" || fail "no [$message ...( message box"
done
grep -qE "^#X text [0-9]+ [0-9]+ VERSION $version[ ;,]" "$help" || fail "META does not name version $version"
grep -qE "^#X msg [0-9]+ [0-9]+ phases " "$src/ondavi~-voices.pd" || fail "no [phases ...( in the voices patch"

# The header: the first box is [ondavi~ ...] at the top left; "<= click"
# stands right of [pd reference], on its line; "updated for ondavi~ VERSION".
first_box=$(grep -m 1 -E '^#X (obj|msg|text) ' "$help")
[[ "$first_box" =~ ^#X\ obj\ [0-9]{1,2}\ [0-9]{1,2}\ ondavi~\  ]] || fail "the help patch does not start with an [ondavi~] box: $first_box"
read -r rx ry < <(sed -n 's/^#X restore \([0-9]*\) \([0-9]*\) pd reference;$/\1 \2/p' "$help")
read -r cx cy < <(sed -n 's/^#X text \([0-9]*\) \([0-9]*\) <= click;$/\1 \2/p' "$help")
[ -n "${rx:-}" ] && [ -n "${cx:-}" ] && [ "$cy" = "$ry" ] && ((cx > rx && cx < rx + 120)) \
  || fail "no \"<= click\" beside [pd reference]"
grep -qE "^#X text [0-9]+ [0-9]+ updated for ondavi~ $version;" "$help" || fail "no \"updated for ondavi~ $version\" line"
grep -qF 'pd open ondavi~-voices.pd \$1;' "$help" || fail "the help patch does not open the voices patch"
echo "help patch: opens cleanly, every waveform and message present, version $version"
