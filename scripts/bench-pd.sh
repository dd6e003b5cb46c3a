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
#   (default build/perf: `cmake --preset perf && cmake --build --preset perf`)
# Environment (defaults in brackets): K [100], DURATION [2], REPS [5],
#   RATE [44100], WAVES [saw rsaw square triangle sawtriangle pulse],
#   MODES [approximate exact], FREQS [20 110 1234 4321], SWEEPS [constant swept];
#   ONDAVI_PD, the command that starts Pd [pd] (scripts/lib/pd.sh).  A swept
#   frequency moves between 0.75 and 1.25 times the nominal one, a sine of
#   0.25 Hz, so the harmonic count changes while it runs.
set -euo pipefail
cd "$(dirname "$0")/.."

objdir=$(realpath "${1:-build/perf}")
[[ -f "$objdir/ondavi~.pd_linux" ]] || { echo "no ondavi~.pd_linux in $objdir" >&2; exit 1; }
K=${K:-100} SECONDS_LOGICAL=${DURATION:-2} REPS=${REPS:-5} RATE=${RATE:-44100}
WAVES=${WAVES:-"saw rsaw square triangle sawtriangle pulse"}
MODES=${MODES:-"approximate exact"}
FREQS=${FREQS:-"20 110 1234 4321"}
SWEEPS=${SWEEPS:-"constant swept"}
pd_rate=$RATE
# shellcheck source=lib/pd.sh
. scripts/lib/pd.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# patch FILE SWEEP FREQ OBJECT...: K copies of the object text; every copy's
# left inlet is fed the sweep when SWEEP is "swept" and its right-most signal
# inlet (inlet 2 of ondavi~) the width 0.3.  With no object it is the empty
# patch, sources only.
patch() {
    local file=$1 sweep=$2 freq=$3; shift 3
    local object="$*" lb t dsp timer wait tt elapsed quit sweep_osc sweep_depth sweep_out width i box
    pd_patch "$file" 800 600
    pd_obj lb 10 10 loadbang
    pd_obj t 10 40 t b b b
    pd_msg dsp 10 70 '\; pd dsp 1'
    pd_obj timer 10 100 realtime
    pd_obj wait 10 130 delay $((SECONDS_LOGICAL * 1000))
    pd_obj tt 10 160 t b b
    pd_obj elapsed 10 190 print ELAPSED
    pd_msg quit 10 220 '\; pd quit'
    pd_obj sweep_osc 200 10 osc~ 0.25
    pd_obj sweep_depth 200 40 "*~ $(awk "BEGIN{print $freq*0.25}")"
    pd_obj sweep_out 200 70 "+~ $freq"
    pd_obj width 200 100 sig~ 0.3
    pd_connect "$lb" 0 "$t" 0
    pd_connect "$t" 2 "$dsp" 0
    pd_connect "$t" 1 "$timer" 0
    pd_connect "$t" 0 "$wait" 0
    pd_connect "$wait" 0 "$tt" 0
    pd_connect "$tt" 1 "$timer" 1
    pd_connect "$timer" 0 "$elapsed" 0
    pd_connect "$tt" 0 "$quit" 0
    pd_connect "$sweep_osc" 0 "$sweep_depth" 0
    pd_connect "$sweep_depth" 0 "$sweep_out" 0
    [[ -n "$object" ]] || return 0
    for ((i = 0; i < K; i++)); do
        pd_obj box 400 $((10 + i)) "$object"
        if [[ $sweep == swept ]]; then pd_connect "$sweep_out" 0 "$box" 0; fi
        if [[ $object == ondavi~* ]]; then pd_connect "$width" 0 "$box" 2; fi
    done
}

# run FILE: the elapsed milliseconds that the patch prints.
run() {
    pd_headless - 600 -path "$objdir" -open "$1" | awk '/^ELAPSED:/ {print $2}'
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf '# K=%s DURATION=%s REPS=%s RATE=%s, %s, %s\n' "$K" "$SECONDS_LOGICAL" "$REPS" "$RATE" \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')" "$("${pd_command[@]}" -version 2>&1 | head -1)"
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
