#!/usr/bin/env bash
# Per-sample cost of hard sync in the real host, against Pd's own [osc~]:
# K [ondavi~ -sync WAVE] at 4 M Hz, their master inlet fed by one
# [phasor~ M] (hard sync at ratio 4), against K [osc~ 4M], and an empty
# patch with the same sources (the phasor, the width) for the host's own
# overhead.  Each measurement is one headless Pd run in batch mode;
# [realtime] times DURATION seconds of logical time from the moment DSP is
# switched on.  Per configuration the three patches run alternately, REPS
# times; the script prints the medians and
#
#   ns/sample = (median - empty median) / (K * DURATION * RATE)
#   ratio     = ondavi~ ns/sample / [osc~] ns/sample
#
# and, as min_ratio, the same ratio of the fastest runs.
#
# Usage: scripts/bench-pd-sync.sh [path/to/dir/with/ondavi~.pd_linux]
#   (default build/perf: `cmake --preset perf && cmake --build --preset perf`)
# Environment (defaults in brackets): K [100], DURATION [2], REPS [5],
#   RATE [44100], WAVES [saw square triangle pulse], MASTERS [110 440],
#   FLAGS [-sync] (also "-sync -pm": the offset inlet fed 0); ONDAVI_PD, the
#   command that starts Pd [pd] (scripts/lib/pd.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

objdir=$(realpath "${1:-build/perf}")
[[ -f "$objdir/ondavi~.pd_linux" ]] || { echo "no ondavi~.pd_linux in $objdir" >&2; exit 1; }
K=${K:-100} SECONDS_LOGICAL=${DURATION:-2} REPS=${REPS:-5} RATE=${RATE:-44100}
WAVES=${WAVES:-"saw square triangle pulse"}
MASTERS=${MASTERS:-"110 440"}
FLAGS=${FLAGS:-"-sync"}
pd_rate=$RATE
# shellcheck source=lib/pd.sh
. scripts/lib/pd.sh
# shellcheck source=lib/bench.sh
. scripts/lib/bench.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# patch FILE MASTER OBJECT...: K copies of the object text; an [ondavi~]'s
# width inlet gets 0.3 and its master inlet (3) the phasor.  With no object
# it is the empty patch, sources only.
patch() {
    local file=$1 master=$2; shift 2
    local object="$*" phasor width box i
    pd_patch "$file" 800 600
    bench_pd_timer "$SECONDS_LOGICAL"
    pd_obj phasor 200 10 phasor~ "$master"
    pd_obj width 200 40 sig~ 0.3
    [[ -n "$object" ]] || return 0
    for ((i = 0; i < K; i++)); do
        pd_obj box 400 $((10 + i)) "$object"
        if [[ $object == ondavi~* ]]; then
            pd_connect "$width" 0 "$box" 2
            pd_connect "$phasor" 0 "$box" 3
        fi
    done
}

printf '# K=%s DURATION=%s REPS=%s RATE=%s FLAGS=%s, %s\n' "$K" "$SECONDS_LOGICAL" "$REPS" "$RATE" "$FLAGS" \
    "$(bench_machine)"
printf '%-10s %7s %9s %9s %9s %8s %8s %7s %9s\n' wave master ondavi_ms osc_ms empty_ms ondavi_ns osc_ns ratio min_ratio
for master in $MASTERS; do
    slave=$((4 * master))
    patch "$work/osc.pd" "$master" "osc~ $slave"
    patch "$work/empty.pd" "$master"
    for wave in $WAVES; do
        patch "$work/ondavi.pd" "$master" "ondavi~ $FLAGS $wave $slave"
        bench_alternate "$REPS" bench_pd_run "$work/ondavi.pd" "$work/osc.pd" "$work/empty.pd"
        printf '%-10s %7s ' "$wave" "$master"
        bench_figures "$work/ondavi.pd.t" "$work/osc.pd.t" "$work/empty.pd.t" "$K" "$SECONDS_LOGICAL" "$RATE"
    done
done
