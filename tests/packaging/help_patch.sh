#!/usr/bin/env bash
# The help patch opens in the real Pd and runs with DSP on, printing no error
# and no "couldn't create".  It never quits Pd itself (a quitting patch is
# opened beside it), holds an example of every waveform and a message box for
# every message, and its META names the project's version.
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
for message in type cutoff max approximate print testsine fine; do
  grep -qE "^#X msg [0-9]+ [0-9]+ $message " "$help" || fail "no [$message ...( message box"
done
grep -qE "^#X text [0-9]+ [0-9]+ VERSION $version[ ;,]" "$help" || fail "META does not name version $version"
echo "help patch: opens cleanly, every waveform and message present, version $version"
