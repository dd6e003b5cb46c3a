#!/usr/bin/env bash
# Per-voice cost of ondavi~'s voices in the real host (Pd 0.54 or later),
# against as many of Pd's own [osc~].
#
# Each measurement is one headless Pd run in batch mode of a patch that
# plays TOTAL voices: TOTAL / V instances of [ondavi~] each fed one frequency
# signal of V channels (V [sig~] joined by [snake~ in V]), or TOTAL [osc~]
# fed the same V [sig~], or neither (the sources alone, for the host's own
# overhead).  [realtime] times DURATION seconds of logical time from the
# moment DSP is switched on.  Per configuration the three patches run
# alternately, REPS times; the script prints the medians and
#
#   ns/voice = (median - empty median) / (TOTAL * DURATION * RATE)
#   ratio    = ondavi~ ns/voice / [osc~] ns/voice
#
# and, as min_ratio, the same ratio of the fastest runs.
#
# Usage: scripts/bench-pd-voices.sh [DIR...], each DIR a folder with an
#   ondavi~.pd_linux (default build/perf: `cmake --preset perf && cmake
#   --build --preset perf`).  With several, each configuration runs every
#   build's patch in the same alternation, and prints a line per build.
# Environment (defaults in brackets): ONDAVI_PD, the command that starts a
#   Pd 0.54 or later [pd] (scripts/lib/pd.sh; `scripts/hosts.sh pd055`
#   prepares one), TOTAL [256], VOICES [8 16 64], DURATION [2], REPS [5],
#   RATE [44100], WAVES [saw rsaw square triangle sawtriangle pulse],
#   MODES [approximate exact], FREQS [110 1234 4321 mixed] (mixed: voice k at
#   55 Hz times 2^((k mod 36) / 7), a chord over five octaves).
set -euo pipefail
cd "$(dirname "$0")/.."

objdirs=()
for dir in "${@:-build/perf}"; do
    [[ -f "$dir/ondavi~.pd_linux" ]] || { echo "no ondavi~.pd_linux in $dir" >&2; exit 1; }
    objdirs+=("$(realpath "$dir")")
done
objdir=${objdirs[0]}
TOTAL=${TOTAL:-256} VOICES=${VOICES:-"8 16 64"} SECONDS_LOGICAL=${DURATION:-2} REPS=${REPS:-5}
RATE=${RATE:-44100}
WAVES=${WAVES:-"saw rsaw square triangle sawtriangle pulse"}
MODES=${MODES:-"approximate exact"}
FREQS=${FREQS:-"110 1234 4321 mixed"}
pd_rate=$RATE
# shellcheck source=lib/pd.sh
. scripts/lib/pd.sh
# shellcheck source=lib/bench.sh
. scripts/lib/bench.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pitch() { awk -v f="$1" -v k="$2" 'BEGIN { if (f == "mixed") printf "%.4f", 55 * 2 ^ ((k % 36) / 7); else print f }'; }

# patch FILE V FREQ KIND [OBJECT]: KIND ondavi (TOTAL / V copies of OBJECT on
# the V-channel signal), osc (TOTAL [osc~], copy i on [sig~] i mod V) or
# empty (the sources alone).
patch() {
    local file=$1 v=$2 freq=$3 kind=$4 object=${5:-}
    local width snake box k i
    local sources=()
    pd_patch "$file" 800 600
    bench_pd_timer "$SECONDS_LOGICAL"
    pd_obj width 200 10 sig~ 0.3
    pd_obj snake 200 40 snake~ in "$v"
    for ((k = 0; k < v; k++)); do
        pd_obj box 300 $((10 + k)) sig~ "$(pitch "$freq" "$k")"
        pd_connect "$box" 0 "$snake" "$k"
        sources+=("$box")
    done
    if [[ $kind == ondavi ]]; then
        for ((i = 0; i < TOTAL / v; i++)); do
            pd_obj box 400 $((10 + i)) "$object"
            pd_connect "$snake" 0 "$box" 0
            pd_connect "$width" 0 "$box" 2
        done
    elif [[ $kind == osc ]]; then
        for ((i = 0; i < TOTAL; i++)); do
            pd_obj box 400 $((10 + i)) osc~
            pd_connect "${sources[$((i % v))]}" 0 "$box" 0
        done
    fi
}

printf '# TOTAL=%s DURATION=%s REPS=%s RATE=%s, %s\n' "$TOTAL" "$SECONDS_LOGICAL" "$REPS" "$RATE" "$(bench_machine)"
# run_build FILE: a patch ondavi.K.pd runs with build K's folder on the path.
run_build() {
    local file=$1 k
    k=$(basename "$file" .pd)
    k=${k#ondavi.}
    [[ $k =~ ^[0-9]+$ ]] && objdir=${objdirs[$k]}
    bench_pd_run "$file"
}
printf '%-12s %-11s %6s %6s %5s %9s %9s %9s %8s %8s %7s %9s\n' wave mode freq voices build \
    ondavi_ms osc_ms empty_ms ondavi_ns osc_ns ratio min_ratio
for v in $VOICES; do
    for freq in $FREQS; do
        patch "$work/osc.pd" "$v" "$freq" osc
        patch "$work/empty.pd" "$v" "$freq" empty
        for mode in $MODES; do
            approx=0; [[ $mode == approximate ]] && approx=1
            for wave in $WAVES; do
                builds=()
                for k in "${!objdirs[@]}"; do
                    patch "$work/ondavi.$k.pd" "$v" "$freq" ondavi "ondavi~ $wave 0 1104 0 $approx"
                    builds+=("$work/ondavi.$k.pd")
                done
                bench_alternate "$REPS" run_build "${builds[@]}" "$work/osc.pd" "$work/empty.pd"
                for k in "${!objdirs[@]}"; do
                    printf '%-12s %-11s %6s %6s %5s ' "$wave" "$mode" "$freq" "$v" "$k"
                    bench_figures "$work/ondavi.$k.pd.t" "$work/osc.pd.t" "$work/empty.pd.t" "$TOTAL" \
                        "$SECONDS_LOGICAL" "$RATE"
                done
            done
        done
    done
done
