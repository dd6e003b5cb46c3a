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
# shellcheck source=lib/bench.sh
. scripts/lib/bench.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# patch FILE SWEEP FREQ OBJECT...: K copies of the object text; every copy's
# left inlet is fed the sweep when SWEEP is "swept" and its right-most signal
# inlet (inlet 2 of ondavi~) the width 0.3.  With no object it is the empty
# patch, sources only.
patch() {
    local file=$1 sweep=$2 freq=$3; shift 3
    local object="$*" sweep_osc sweep_depth sweep_out width i box
    pd_patch "$file" 800 600
    bench_pd_timer "$SECONDS_LOGICAL"
    pd_obj sweep_osc 200 10 osc~ 0.25
    pd_obj sweep_depth 200 40 "*~ $(awk "BEGIN{print $freq*0.25}")"
    pd_obj sweep_out 200 70 "+~ $freq"
    pd_obj width 200 100 sig~ 0.3
    pd_connect "$sweep_osc" 0 "$sweep_depth" 0
    pd_connect "$sweep_depth" 0 "$sweep_out" 0
    [[ -n "$object" ]] || return 0
    for ((i = 0; i < K; i++)); do
        pd_obj box 400 $((10 + i)) "$object"
        if [[ $sweep == swept ]]; then pd_connect "$sweep_out" 0 "$box" 0; fi
        if [[ $object == ondavi~* ]]; then pd_connect "$width" 0 "$box" 2; fi
    done
}

printf '# K=%s DURATION=%s REPS=%s RATE=%s, %s\n' "$K" "$SECONDS_LOGICAL" "$REPS" "$RATE" "$(bench_machine)"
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
                bench_alternate "$REPS" bench_pd_run "$work/ondavi.pd" "$work/osc.pd" "$work/empty.pd"
                printf '%-12s %-11s %6s %-8s ' "$wave" "$mode" "$freq" "$sweep"
                bench_figures "$work/ondavi.pd.t" "$work/osc.pd.t" "$work/empty.pd.t" "$K" "$SECONDS_LOGICAL" "$RATE"
            done
        done
    done
done
