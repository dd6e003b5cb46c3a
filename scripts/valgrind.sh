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
# The work files (patch, valgrind log, console) are kept in build-valgrind/run/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
report=0
[ "${1:-}" = --report ] && report=1

build=build-valgrind
run=$build/run
# Debug information for readable frames; the same code and flags otherwise.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDAVI_TESTS=OFF -DONDAVI_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target ondavi_tilde >/dev/null
rm -rf "$run"
mkdir -p "$run"

churn_ticks=167  # six creations per tick: 1002 objects made and deleted
waves=(saw rsaw square triangle sawtriangle pulse)

# ------------------------------------------------------------------ the patch
{
  echo "#N canvas 0 0 900 700 12;"
  # [pd live]: 50 instances summed into one outlet.
  echo "#N canvas 0 0 600 800 live 0;"
  echo "#X obj 10 10 outlet~;"                  # 0
  echo "#X obj 10 40 osc~ 0.5;"                 # 1  width: 0.5 +- 0.6
  echo "#X obj 10 70 *~ 0.6;"                   # 2
  echo "#X obj 10 100 +~ 0.5;"                  # 3
  echo "#X obj 200 40 osc~ 0.3;"                # 4  frequency: 400 +- 200 Hz
  echo "#X obj 200 70 *~ 200;"                  # 5
  echo "#X obj 200 100 +~ 400;"                 # 6
  echo "#X obj 10 130 *~ 0.02;"                 # 7
  echo "#X obj 400 10 r ctl;"                   # 8  messages to every instance
  for i in $(seq 0 49); do
    w=${waves[i % 6]}
    max=$(( i % 7 == 0 ? 50 : 1104 ))
    cutoff=$(( i % 5 == 0 ? 8000 : 0 ))
    echo "#X obj 10 $((160 + 12 * i)) ondavi~ $w $((55 * (i + 1))) $max $cutoff $((i % 2));"
  done
  echo "#X connect 1 0 2 0;"
  echo "#X connect 2 0 3 0;"
  echo "#X connect 4 0 5 0;"
  echo "#X connect 5 0 6 0;"
  echo "#X connect 7 0 0 0;"
  for i in $(seq 0 49); do
    box=$((9 + i))
    echo "#X connect $box 0 7 0;"
    echo "#X connect 8 0 $box 0;"
    (( i % 3 == 0 )) && echo "#X connect 6 0 $box 0;"
    [ "${waves[i % 6]}" = pulse ] && echo "#X connect 3 0 $box 2;"
  done
  echo "#X restore 10 10 pd live;"               # 0
  echo "#N canvas 0 0 600 400 churn 0;"
  echo "#X restore 10 40 pd churn;"              # 1
  echo "#X obj 10 70 table mix 88200;"           # 2
  echo "#X obj 10 100 tabwrite~ mix;"            # 3
  echo "#X obj 10 130 loadbang;"                 # 4
  echo "#X obj 10 160 t b b b;"                  # 5
  echo "#X msg 10 190 \; pd dsp 1;"              # 6
  echo "#X obj 10 220 metro 6;"                  # 7  a tick every 6 ms, about four blocks
  echo "#X obj 10 250 f;"                        # 8
  echo "#X obj 60 250 + 1;"                      # 9
  echo "#X obj 10 280 moses $churn_ticks;"       # 10
  # One tick: delete what the last tick made, then six new objects, and two
  # creations that fail (no arguments, a number for the name).
  printf '#X msg 10 310 \\; pd-churn clear'      # 11
  printf ' \\; pd-churn obj 10 10 ondavi~ saw 440'
  printf ' \\; pd-churn obj 10 40 ondavi~ rsaw 220 50'
  printf ' \\; pd-churn obj 10 70 ondavi~ square 1000 1104 10000'
  printf ' \\; pd-churn obj 10 100 ondavi~ triangle 3000 2000 0 1'
  printf ' \\; pd-churn obj 10 130 ondavi~ sawtriangle 55'
  printf ' \\; pd-churn obj 10 160 ondavi~ pulse 110 1104 0 1'
  printf ' \\; pd-churn obj 10 190 ondavi~'
  printf ' \\; pd-churn obj 10 220 ondavi~ 5;\n'
  echo "#X obj 300 280 t b b b b b;"             # 12 the end of the churn
  echo "#X msg 300 310 stop;"                    # 13
  echo "#X obj 300 340 delay 50;"                # 14 delete everything: teardown
  echo "#X msg 300 370 \; pd-churn clear \; pd-live clear;"  # 15
  echo "#X obj 300 400 delay 100;"               # 16 rebuild
  echo "#X msg 300 430 \; pd-churn obj 10 10 ondavi~ pulse 330 \; pd-churn obj 10 40 ondavi~ square 99 1104 0 1;"  # 17
  echo "#X obj 300 460 delay 150;"               # 18 teardown again
  echo "#X msg 300 490 \; pd-churn clear;"       # 19
  echo "#X obj 300 520 delay 200;"               # 20 write out and quit
  echo "#X obj 300 550 t b b;"                   # 21
  echo "#X msg 300 580 write -wave -bytes 4 $root/$run/mix.wav mix;"  # 22
  echo "#X obj 300 610 soundfiler;"              # 23
  echo "#X msg 300 640 \; pd quit;"              # 24
  echo "#X obj 150 280 sel 60 120;"              # 25 messages to the live ones
  echo "#X msg 150 310 \; ctl max 1500;"         # 26
  echo "#X msg 250 310 \; ctl approximate 1 \; ctl type pulse;"  # 27
  echo "#X connect 0 0 3 0;"
  echo "#X connect 4 0 5 0;"
  echo "#X connect 5 0 3 0;"
  echo "#X connect 5 1 6 0;"
  echo "#X connect 5 2 7 0;"
  echo "#X connect 7 0 8 0;"
  echo "#X connect 8 0 9 0;"
  echo "#X connect 9 0 8 1;"
  echo "#X connect 8 0 10 0;"
  echo "#X connect 8 0 25 0;"
  echo "#X connect 25 0 26 0;"
  echo "#X connect 25 1 27 0;"
  echo "#X connect 10 0 11 0;"
  echo "#X connect 10 1 12 0;"
  echo "#X connect 12 4 13 0;"
  echo "#X connect 13 0 7 0;"
  echo "#X connect 12 3 14 0;"
  echo "#X connect 14 0 15 0;"
  echo "#X connect 12 2 16 0;"
  echo "#X connect 16 0 17 0;"
  echo "#X connect 12 1 18 0;"
  echo "#X connect 18 0 19 0;"
  echo "#X connect 12 0 20 0;"
  echo "#X connect 20 0 21 0;"
  echo "#X connect 21 1 22 0;"
  echo "#X connect 22 0 23 0;"
  echo "#X connect 21 0 24 0;"
} >"$run/churn.pd"

# ------------------------------------------------------------------ the run
start=$(date +%s.%N)
status=0
timeout 1800 valgrind --leak-check=full --show-leak-kinds=all --num-callers=40 \
  --fullpath-after="$root/" --log-file="$run/valgrind.log" \
  pd -nogui -nosound -nomidi -batch -nrt -stderr -noprefs -r 44100 -path "$root/$build" \
  -open "$run/churn.pd" 2>"$run/console.txt" || status=$?
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')

# ------------------------------------------------------------------ the verdict
# valgrind's records are separated by lines holding the pid prefix alone.
# Ours are those with a frame in the object's sources.
awk '
  /^==[0-9]+== ?$/ { if (rec != "") print rec "\n"; rec = ""; next }
  { sub(/^==[0-9]+== /, ""); rec = rec $0 "\n" }
  END { if (rec != "") print rec }' "$run/valgrind.log" |
  awk -v RS= '/src\/(object|tables|waves)\// { print; print "" }' >"$run/ours.txt"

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
    echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src || echo ' with uncommitted changes in src/')" \
         "(\`scripts/valgrind.sh --report\`), $(valgrind --version), $(pd -version 2>&1 | awk '{ print $1; exit }'):"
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
