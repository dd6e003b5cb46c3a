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
# The work files (patch, valgrind log, console) are kept in build/valgrind/run/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
report=0
[ "${1:-}" = --report ] && report=1

# shellcheck source=lib/pd.sh
. scripts/lib/pd.sh
build=build/valgrind
run=$build/run
# Debug information for readable frames; the same code and flags otherwise.
# shellcheck source=lib/provenance.sh
. scripts/lib/provenance.sh
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
build_preset valgrind >/dev/null
rm -rf "$run"
mkdir -p "$run"

churn_ticks=167  # six creations per tick: 1002 objects made and deleted
waves=(saw rsaw square triangle sawtriangle pulse)

# ------------------------------------------------------------------ the patch
pd_patch "$run/churn.pd" 900 700
# [pd live]: 50 instances summed into one outlet.
pd_subpatch live 600 800
pd_obj out 10 10 'outlet~'
pd_obj width_osc 10 40 'osc~ 0.5'         # width: 0.5 +- 0.6
pd_obj width_depth 10 70 '*~ 0.6'
pd_obj width 10 100 '+~ 0.5'
pd_obj freq_osc 200 40 'osc~ 0.3'         # frequency: 400 +- 200 Hz
pd_obj freq_depth 200 70 '*~ 200'
pd_obj freq 200 100 '+~ 400'
pd_obj mix 10 130 '*~ 0.02'
pd_obj ctl 400 10 r ctl                   # messages to every instance
pd_connect "$width_osc" 0 "$width_depth" 0
pd_connect "$width_depth" 0 "$width" 0
pd_connect "$freq_osc" 0 "$freq_depth" 0
pd_connect "$freq_depth" 0 "$freq" 0
pd_connect "$mix" 0 "$out" 0
for i in $(seq 0 49); do
  w=${waves[i % 6]}
  max=$(( i % 7 == 0 ? 50 : 1104 ))
  cutoff=$(( i % 5 == 0 ? 8000 : 0 ))
  pd_obj box 10 $((160 + 12 * i)) "ondavi~ $w $((55 * (i + 1))) $max $cutoff $((i % 2))"
  pd_connect "$box" 0 "$mix" 0
  pd_connect "$ctl" 0 "$box" 0
  (( i % 3 == 0 )) && pd_connect "$freq" 0 "$box" 0
  [ "$w" = pulse ] && pd_connect "$width" 0 "$box" 2
done
pd_end live 10 10
pd_subpatch churn
pd_end - 10 40
pd_obj - 10 70 table mix 88200
pd_obj record 10 100 'tabwrite~ mix'
pd_obj lb 10 130 loadbang
pd_obj start 10 160 t b b b
pd_msg dsp 10 190 '\; pd dsp 1'
pd_obj tick 10 220 metro 6                # a tick every 6 ms, about four blocks
pd_obj ticks 10 250 f
pd_obj next 60 250 + 1
pd_obj churning 10 280 moses "$churn_ticks"
# One tick: delete what the last tick made, then six new objects, and two
# creations that fail (no arguments, a number for the name).
pd_msg churn 10 310 '\; pd-churn clear' \
  '\; pd-churn obj 10 10 ondavi~ saw 440' \
  '\; pd-churn obj 10 40 ondavi~ rsaw 220 50' \
  '\; pd-churn obj 10 70 ondavi~ square 1000 1104 10000' \
  '\; pd-churn obj 10 100 ondavi~ triangle 3000 2000 0 1' \
  '\; pd-churn obj 10 130 ondavi~ sawtriangle 55' \
  '\; pd-churn obj 10 160 ondavi~ pulse 110 1104 0 1' \
  '\; pd-churn obj 10 190 ondavi~' \
  '\; pd-churn obj 10 220 ondavi~ 5'
pd_obj finish 300 280 t b b b b b         # the end of the churn
pd_msg stop 300 310 stop
pd_obj wait1 300 340 delay 50             # delete everything: teardown
pd_msg clear 300 370 '\; pd-churn clear \; pd-live clear'
pd_obj wait2 300 400 delay 100            # rebuild
pd_msg rebuild 300 430 '\; pd-churn obj 10 10 ondavi~ pulse 330 \; pd-churn obj 10 40 ondavi~ square 99 1104 0 1'
pd_obj wait3 300 460 delay 150            # teardown again
pd_msg clear_again 300 490 '\; pd-churn clear'
pd_obj wait4 300 520 delay 200            # write out and quit
pd_obj last 300 550 t b b
pd_msg write 300 580 "write -wave -bytes 4 $root/$run/mix.wav mix"
pd_obj writer 300 610 soundfiler
pd_msg quit 300 640 '\; pd quit'
pd_obj now 150 280 sel 60 120             # messages to the live ones
pd_msg max 150 310 '\; ctl max 1500'
pd_msg approx 250 310 '\; ctl approximate 1 \; ctl type pulse'
pd_connect "$live" 0 "$record" 0
pd_connect "$lb" 0 "$start" 0
pd_connect "$start" 0 "$record" 0
pd_connect "$start" 1 "$dsp" 0
pd_connect "$start" 2 "$tick" 0
pd_connect "$tick" 0 "$ticks" 0
pd_connect "$ticks" 0 "$next" 0
pd_connect "$next" 0 "$ticks" 1
pd_connect "$ticks" 0 "$churning" 0
pd_connect "$ticks" 0 "$now" 0
pd_connect "$now" 0 "$max" 0
pd_connect "$now" 1 "$approx" 0
pd_connect "$churning" 0 "$churn" 0
pd_connect "$churning" 1 "$finish" 0
pd_connect "$finish" 4 "$stop" 0
pd_connect "$stop" 0 "$tick" 0
pd_connect "$finish" 3 "$wait1" 0
pd_connect "$wait1" 0 "$clear" 0
pd_connect "$finish" 2 "$wait2" 0
pd_connect "$wait2" 0 "$rebuild" 0
pd_connect "$finish" 1 "$wait3" 0
pd_connect "$wait3" 0 "$clear_again" 0
pd_connect "$finish" 0 "$wait4" 0
pd_connect "$wait4" 0 "$last" 0
pd_connect "$last" 1 "$write" 0
pd_connect "$write" 0 "$writer" 0
pd_connect "$last" 0 "$quit" 0

# ------------------------------------------------------------------ the run
start=$(date +%s.%N)
status=0
pd_wrapper=(valgrind --leak-check=full --show-leak-kinds=all --num-callers=40
            --fullpath-after="$root/" --log-file="$run/valgrind.log")
pd_headless "$run/console.txt" 1800 -path "$root/$build" -open "$run/churn.pd" || status=$?
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')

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

builds=$(grep -c '^ondavi~: creating look up tables' "$run/console.txt" || true)
teardowns=$(grep -c '^ondavi~: deleting look up tables' "$run/console.txt" || true)
made=$(grep -c "couldn't create" "$run/console.txt" || true)
# The rendering: finite, and louder than silence.
peak=$(sox "$run/mix.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }' || echo 0)
nan=$(sox "$run/mix.wav" -n stat 2>&1 | grep -ci 'nan' || true)

failed=0
fail() { echo "valgrind.sh: $*" >&2; failed=1; }
[ "$status" = 0 ] || fail "pd under valgrind exited with $status"
[ "$invalid" = 0 ] || fail "$invalid invalid access record(s) in our code, see $run/ours.txt"
[ "$lost" = 0 ] || fail "$lost lost block record(s) allocated by our code, see $run/ours.txt"
[ "$held" = 0 ] || fail "$held record(s) of memory our code left allocated, see $run/ours.txt"
[ "$builds" = 2 ] || fail "expected 2 table builds, the console shows $builds"
[ "$teardowns" = 2 ] || fail "expected 2 teardowns, the console shows $teardowns"
[ "$made" = $((2 * churn_ticks)) ] || fail "expected $((2 * churn_ticks)) failed creations, the console shows $made"
[ "$nan" = 0 ] && awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "rendering silent or not finite (peak $peak)"

printf 'valgrind: %s s; ours: %s invalid, %s lost, %s left; %s; %s; pd itself: %s; builds %s, teardowns %s, peak %s\n' \
  "$seconds" "$invalid" "$lost" "$held" "$summary" "$heap" "$pd_lost" "$builds" "$teardowns" "$peak"

if ((report)); then
  {
    echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(provenance)" \
         "(\`scripts/valgrind.sh --report\`), $(valgrind --version), $("${pd_command[@]}" -version 2>&1 | awk '{ print $1; exit }'):"
    echo
    echo "- Patch: 50 live instances rendering $(awk -v t="$churn_ticks" 'BEGIN { printf "%.2f", (t * 6 + 50) / 1000 }') s of audio at 44.1 kHz while $((6 * churn_ticks)) ondavi~ objects" \
         "are created and deleted by messages to a subpatch ($churn_ticks rounds of six, plus $((2 * churn_ticks)) creations" \
         "that fail), DSP running throughout; then every instance deleted, two created again and deleted again."
    echo "- Wall time under valgrind: $(printf '%.0f' "$seconds") s."
    echo "- Records with a frame in the object's code: $invalid invalid reads, writes or frees;" \
         "$lost lost blocks; $held blocks left allocated at exit (besides the class record and symbols from setup)."
    echo "- Table builds $builds, teardowns $teardowns; rendering peak $peak, no NaN."
    echo "- valgrind over the whole process: $summary; $heap; Pd's own leak summary: $pd_lost."
  } | scripts/report-section.sh valgrind
fi
exit "$failed"
