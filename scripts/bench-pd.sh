#!/usr/bin/env bash
# Per-sample cost of ondavi~ in the real host, against Pd's own [osc~].
#
# Each measurement is one headless Pd run in batch mode (logical time runs as
# fast as the CPU allows) of a patch with K oscillators: K [ondavi~] or K
# [osc~], plus an empty patch with the same frequency and width sources for
# the host's own overhead.  [realtime] times DURATION seconds of logical time from the
# moment DSP is switched on, so start-up and the table build are left out.
# Per configuration the three patches run alternately, REPS times; the script
# prints the median of each and
#
#   ns/sample = (median - empty median) / (K * DURATION * RATE)
#   ratio     = ondavi~ ns/sample / [osc~] ns/sample
#
# and, as min_ratio, the same ratio of the fastest runs, which other load on
# a shared machine disturbs least.
#
# Usage: scripts/bench-pd.sh [path/to/dir/with/ondavi~.pd_linux]
# Environment (defaults in brackets): K [100], DURATION [2], REPS [5],
#   RATE [44100], WAVES [saw rsaw square triangle sawtriangle pulse],
#   MODES [approximate exact], FREQS [20 110 1234 4321], SWEEPS [constant swept],
#   PD [pd].  A swept frequency moves between 0.75 and 1.25 times the nominal
#   one, a sine of 0.25 Hz, so the harmonic count changes while it runs.
set -euo pipefail
cd "$(dirname "$0")/.."

objdir=$(realpath "${1:-build-perf}")
[[ -f "$objdir/ondavi~.pd_linux" ]] || { echo "no ondavi~.pd_linux in $objdir" >&2; exit 1; }
K=${K:-100} SECONDS_LOGICAL=${DURATION:-2} REPS=${REPS:-5} RATE=${RATE:-44100}
WAVES=${WAVES:-"saw rsaw square triangle sawtriangle pulse"}
MODES=${MODES:-"approximate exact"}
FREQS=${FREQS:-"20 110 1234 4321"}
SWEEPS=${SWEEPS:-"constant swept"}
PD=${PD:-pd}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# patch FILE SWEEP FREQ OBJECT...: K copies of the object text; every copy's
# left inlet is fed the sweep when SWEEP is "swept" and its right-most signal
# inlet (inlet 2 of ondavi~) the width 0.3.  With no object it is the empty
# patch, sources only.
patch() {
    local file=$1 sweep=$2 freq=$3; shift 3
    local object="$*"
    {
        echo "#N canvas 0 0 800 600 12;"
        echo "#X obj 10 10 loadbang;"                        # 0
        echo "#X obj 10 40 t b b b;"                         # 1
        echo "#X msg 10 70 \\; pd dsp 1;"                    # 2
        echo "#X obj 10 100 realtime;"                       # 3
        echo "#X obj 10 130 delay $((SECONDS_LOGICAL * 1000));"  # 4
        echo "#X obj 10 160 t b b;"                          # 5
        echo "#X obj 10 190 print ELAPSED;"                  # 6
        echo "#X msg 10 220 \\; pd quit;"                    # 7
        echo "#X obj 200 10 osc~ 0.25;"                      # 8: the sweep
        echo "#X obj 200 40 *~ $(awk "BEGIN{print $freq*0.25}");"  # 9
        echo "#X obj 200 70 +~ $freq;"                       # 10
        echo "#X obj 200 100 sig~ 0.3;"                      # 11: pulse width
        echo "#X connect 0 0 1 0;"
        echo "#X connect 1 2 2 0;"
        echo "#X connect 1 1 3 0;"
        echo "#X connect 1 0 4 0;"
        echo "#X connect 4 0 5 0;"
        echo "#X connect 5 1 3 1;"
        echo "#X connect 3 0 6 0;"
        echo "#X connect 5 0 7 0;"
        echo "#X connect 8 0 9 0;"
        echo "#X connect 9 0 10 0;"
        if [[ -n "$object" ]]; then
            local i
            for ((i = 0; i < K; i++)); do
                echo "#X obj 400 $((10 + i)) $object;"
            done
            for ((i = 0; i < K; i++)); do
                if [[ $sweep == swept ]]; then echo "#X connect 10 0 $((12 + i)) 0;"; fi
                if [[ $object == ondavi~* ]]; then echo "#X connect 11 0 $((12 + i)) 2;"; fi
            done
        fi
    } >"$file"
}

# run FILE: the elapsed milliseconds that the patch prints.
run() {
    "$PD" -nogui -nosound -nomidi -batch -nrt -stderr -noprefs -r "$RATE" -path "$objdir" \
        -open "$1" 2>&1 | awk '/^ELAPSED:/ {print $2}'
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf '# K=%s DURATION=%s REPS=%s RATE=%s, %s, %s\n' "$K" "$SECONDS_LOGICAL" "$REPS" "$RATE" \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')" "$("$PD" -version 2>&1 | head -1)"
printf '%-12s %-11s %6s %-8s %9s %9s %9s %8s %8s %7s %9s\n' wave mode freq sweep \
    ondavi_ms osc_ms empty_ms ondavi_ns osc_ns ratio min_ratio
for sweep in $SWEEPS; do
    for freq in $FREQS; do
        patch "$work/osc.pd" "$sweep" "$freq" "osc~ $freq"
        patch "$work/empty.pd" "$sweep" "$freq"
        for mode in $MODES; do
            approx=0; [[ $mode == approximate ]] && approx=1
            for wave in $WAVES; do
                patch "$work/ondavi.pd" "$sweep" "$freq" "ondavi~ $wave $freq 1104 0 $approx"
                : >"$work/t_ondavi"; : >"$work/t_osc"; : >"$work/t_empty"
                for ((r = 0; r < REPS; r++)); do
                    run "$work/ondavi.pd" >>"$work/t_ondavi"
                    run "$work/osc.pd" >>"$work/t_osc"
                    run "$work/empty.pd" >>"$work/t_empty"
                done
                mo=$(median <"$work/t_ondavi"); mc=$(median <"$work/t_osc"); me=$(median <"$work/t_empty")
                lo=$(sort -g "$work/t_ondavi" | head -1); lc=$(sort -g "$work/t_osc" | head -1)
                le=$(sort -g "$work/t_empty" | head -1)
                awk -v w="$wave" -v m="$mode" -v f="$freq" -v s="$sweep" -v mo="$mo" -v mc="$mc" \
                    -v me="$me" -v lo="$lo" -v lc="$lc" -v le="$le" -v k="$K" -v t="$SECONDS_LOGICAL" \
                    -v r="$RATE" 'BEGIN {
                        scale = 1e6 / (k * t * r)  # ms per run to ns per sample
                        no = mo - me; nc = mc - me
                        printf "%-12s %-11s %6s %-8s %9.1f %9.1f %9.1f %8.2f %8.2f %7.2f %9.2f\n",
                               w, m, f, s, mo, mc, me, no * scale, nc * scale, (nc > 0 ? no / nc : 0),
                               (lc - le > 0 ? (lo - le) / (lc - le) : 0)
                    }'
            done
        done
    done
done
