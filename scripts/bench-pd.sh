#!/usr/bin/env bash
# The cost of ondavi~ in the real host, against Pd's own [osc~], in one of
# three shapes:
#   scripts/bench-pd.sh [DIR...]            per sample of a single-channel object
#   scripts/bench-pd.sh --voices [DIR...]   per voice of many voices (Pd 0.54 or later)
#   scripts/bench-pd.sh --sync [DIR...]     per sample of hard sync at ratio 4
# Each DIR holds an ondavi~.pd_linux (default build/perf: `cmake --preset
# perf && cmake --build --preset perf`).  With several, each configuration
# runs every build's patch in the same alternation, and prints a line per
# build (column build: its place in the list, from 0).
#
# Each measurement is one headless Pd run in batch mode (logical time runs as
# fast as the CPU allows) of a patch of COUNT oscillators, or of their
# sources alone (the empty patch, for the host's own overhead):
#   single  K [ondavi~] or K [osc~], each fed the frequency (a swept one
#           when SWEEPS says swept: between 0.75 and 1.25 times the nominal
#           one, a sine of 0.25 Hz, so the harmonic count changes while it
#           runs; with fm, the nominal one times 1 + 0.5 sin(2 pi f t), a
#           modulation at its own frequency, under which the count changes
#           every few samples; with vibrato, the nominal one times
#           1 + 0.0293 sin(2 pi 5.5 t), half a semitone up and about as far
#           down, at 5.5 Hz) and the width 0.3 in inlet 2 of ondavi~;
#           COUNT is K.
#   voices  TOTAL voices: TOTAL / V instances of [ondavi~] each fed one
#           frequency signal of V channels (V [sig~] joined by
#           [snake~ in V]), or TOTAL [osc~] fed the same V [sig~]; COUNT is
#           TOTAL.  The voices' own [sig~] and [snake~] are in every patch.
#   sync    K voices of [ondavi~ -sync WAVE] at 4 M Hz, their master inlet
#           fed by one [phasor~ M], against K [osc~ 4M]; COUNT is K.  With
#           SYNC_VOICES V above 1, K / V instances each play V voices of one
#           V-channel frequency signal ([sig~ 4M] into every inlet of
#           [snake~ in V], in every patch; Pd 0.54 or later), the master one
#           channel for every voice.
# [realtime] times DURATION seconds of logical time from the moment DSP is
# switched on, so start-up and the table build are left out.  Per
# configuration the three patches run alternately, REPS times; the script
# prints the median of each and
#
#   ns    = (median - empty median) / (COUNT * DURATION * RATE)
#   ratio = ondavi~ ns / [osc~] ns
#
# and, as min_ratio, the same ratio of the fastest runs, which other load on
# a shared machine disturbs least.
#
# Environment (defaults in brackets): DURATION [2], REPS [5], RATE [44100],
#   WAVES [saw rsaw square triangle sawtriangle pulse], MODES [approximate exact];
#   single: K [100], FREQS [20 110 1234 4321], SWEEPS [constant swept] (or fm,
#   vibrato);
#   voices: TOTAL [256], VOICES [8 16 64], FREQS [110 1234 4321 mixed]
#   (mixed: voice k at 55 Hz times 2^((k mod 36) / 7), a chord over five
#   octaves), VOICES_SWEEP [constant] (or fm: each voice's frequency times
#   1 + 0.5 sin(2 pi f t), its [sig~] into an [osc~] and a [*~] and [+~]);
#   sync: K [100], MASTERS [110 440], WAVES [saw square triangle pulse],
#   FLAGS [-sync] (also "-sync -pm": the offset inlet fed 0), SYNC_VOICES [1],
#   MODES exact;
#   single and voices: FINE [0] (1: `ondavi~ -fine`; "0 1": both, each
#   build's two in the same alternation, the fine one's build column
#   marked f);
#   ONDAVI_PD, the command that starts Pd [pd] (scripts/lib/pd.sh;
#   `scripts/hosts.sh pd055` prepares a Pd 0.55 for the voices).
set -euo pipefail
cd "$(dirname "$0")/.."

shape=single
case ${1:-} in --voices | --sync) shape=${1#--}; shift ;; esac
objdirs=()
for dir in "${@:-build/perf}"; do
    [[ -f "$dir/ondavi~.pd_linux" ]] || { echo "no ondavi~.pd_linux in $dir" >&2; exit 1; }
    objdirs+=("$(realpath "$dir")")
done
objdir=${objdirs[0]}
SECONDS_LOGICAL=${DURATION:-2} REPS=${REPS:-5} RATE=${RATE:-44100}
if [[ $shape == sync ]]; then WAVES=${WAVES:-"saw square triangle pulse"} MODES=exact; fi
WAVES=${WAVES:-"saw rsaw square triangle sawtriangle pulse"}
MODES=${MODES:-"approximate exact"}
if [[ $shape == single ]]; then
    count_name=K COUNT=${K:-100} FREQS=${FREQS:-"20 110 1234 4321"}
    column=sweep column_format=%-8s SHAPES=${SWEEPS:-"constant swept"}
elif [[ $shape == voices ]]; then
    count_name=TOTAL COUNT=${TOTAL:-256} FREQS=${FREQS:-"110 1234 4321 mixed"}
    column=voices column_format=%6s SHAPES=${VOICES:-"8 16 64"}
else
    FLAGS=${FLAGS:-"-sync"} SYNC_VOICES=${SYNC_VOICES:-1}
    count_name=K COUNT=${K:-100} column=master column_format=%6s SHAPES=${MASTERS:-"110 440"}
    COUNT=$((COUNT / SYNC_VOICES * SYNC_VOICES))  # whole instances
fi
pd_rate=$RATE
fine_modes=${FINE:-0} fine_flag=
[[ $shape == sync ]] && fine_modes=0
# shellcheck source=lib/pd.sh
. scripts/lib/pd.sh
# shellcheck source=lib/bench.sh
. scripts/lib/bench.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# single_patch FILE SWEEP FREQ KIND [OBJECT]: KIND ondavi (K copies of
# OBJECT), osc (K [osc~ FREQ]) or empty; every copy's left inlet is fed the
# sweep when SWEEP is "swept", "fm" or "vibrato", ondavi~'s inlet 2 the width.
single_patch() {
    local file=$1 sweep=$2 freq=$3 kind=$4 object=${5:-} sweep_osc sweep_depth sweep_out width i box
    local rate=0.25 depth=0.25
    [[ $sweep == fm ]] && rate=$freq depth=0.5
    [[ $sweep == vibrato ]] && rate=5.5 depth=0.0293
    [[ $kind == osc ]] && object="osc~ $freq"
    pd_obj sweep_osc 200 10 osc~ "$rate"
    pd_obj sweep_depth 200 40 "*~ $(awk "BEGIN{print $freq*$depth}")"
    pd_obj sweep_out 200 70 "+~ $freq"
    pd_obj width 200 100 sig~ 0.3
    pd_connect "$sweep_osc" 0 "$sweep_depth" 0
    pd_connect "$sweep_depth" 0 "$sweep_out" 0
    [[ $kind != empty ]] || return 0
    for ((i = 0; i < COUNT; i++)); do
        pd_obj box 400 $((10 + i)) "$object"
        if [[ $sweep != constant ]]; then pd_connect "$sweep_out" 0 "$box" 0; fi
        if [[ $kind == ondavi ]]; then pd_connect "$width" 0 "$box" 2; fi
    done
}

pitch() { awk -v f="$1" -v k="$2" 'BEGIN { if (f == "mixed") printf "%.4f", 55 * 2 ^ ((k % 36) / 7); else print f }'; }

# voices_patch FILE V FREQ KIND [OBJECT]: KIND ondavi (TOTAL / V copies of
# OBJECT on the V-channel signal), osc (TOTAL [osc~], copy i on [sig~]
# i mod V) or empty (the sources alone).
voices_patch() {
    local file=$1 v=$2 freq=$3 kind=$4 object=${5:-} width snake box k i f depth sum
    local sources=()
    pd_obj width 200 10 sig~ 0.3
    pd_obj snake 200 40 snake~ in "$v"
    for ((k = 0; k < v; k++)); do
        f=$(pitch "$freq" "$k")
        if [[ ${VOICES_SWEEP:-constant} == fm ]]; then
            pd_obj box 300 $((10 + k)) osc~ "$f"
            pd_obj depth 300 $((10 + k)) "*~ $(awk "BEGIN{print $f*0.5}")"
            pd_obj sum 300 $((10 + k)) "+~ $f"
            pd_connect "$box" 0 "$depth" 0
            pd_connect "$depth" 0 "$sum" 0
            box=$sum
        else
            pd_obj box 300 $((10 + k)) sig~ "$f"
        fi
        pd_connect "$box" 0 "$snake" "$k"
        sources+=("$box")
    done
    if [[ $kind == ondavi ]]; then
        for ((i = 0; i < COUNT / v; i++)); do
            pd_obj box 400 $((10 + i)) "$object"
            pd_connect "$snake" 0 "$box" 0
            pd_connect "$width" 0 "$box" 2
        done
    elif [[ $kind == osc ]]; then
        for ((i = 0; i < COUNT; i++)); do
            pd_obj box 400 $((10 + i)) osc~
            pd_connect "${sources[$((i % v))]}" 0 "$box" 0
        done
    fi
}

# sync_patch FILE MASTER FREQ KIND [OBJECT]: KIND ondavi (K / SYNC_VOICES
# copies of OBJECT, inlet 2 fed the width 0.3 and the master inlet 3 the
# phasor, and inlet 0 the voices' frequencies when there are several), osc
# (K [osc~ FREQ]) or empty (the phasor, the width and the voices' sources
# alone).
sync_patch() {
    local file=$1 master=$2 freq=$3 kind=$4 object=${5:-} phasor width source snake box i k count=$COUNT
    [[ $kind == osc ]] && object="osc~ $freq"
    pd_obj phasor 200 10 phasor~ "$master"
    pd_obj width 200 40 sig~ 0.3
    if ((SYNC_VOICES > 1)); then
        pd_obj source 200 70 sig~ "$freq"
        pd_obj snake 200 100 snake~ in "$SYNC_VOICES"
        for ((k = 0; k < SYNC_VOICES; k++)); do pd_connect "$source" 0 "$snake" "$k"; done
    fi
    [[ $kind != empty ]] || return 0
    [[ $kind == ondavi ]] && count=$((COUNT / SYNC_VOICES))
    for ((i = 0; i < count; i++)); do
        pd_obj box 400 $((10 + i)) "$object"
        if [[ $kind == ondavi ]]; then
            if ((SYNC_VOICES > 1)); then pd_connect "$snake" 0 "$box" 0; fi
            pd_connect "$width" 0 "$box" 2
            pd_connect "$phasor" 0 "$box" 3
        fi
    done
}

# The object under test at FREQ, per shape: a single-channel object plays
# its nominal frequency, voices take theirs from the signal, a synced one
# runs at 4 times its master (FREQ).
single_object() { echo "ondavi~ $fine_flag$1 $2 1104 0 $3"; }
voices_object() { echo "ondavi~ $fine_flag$1 0 1104 0 $3"; }
sync_object() { echo "ondavi~ $FLAGS $1 $2"; }
# The frequencies of one shape's value: a synced slave at 4 times its master.
freqs_of() { if [[ $shape == sync ]]; then echo $((4 * $1)); else echo "$FREQS"; fi; }

# patch FILE SHAPE FREQ KIND [OBJECT]: the timed patch of the script's shape.
patch() {
    pd_patch "$1" 800 600
    bench_pd_timer "$SECONDS_LOGICAL"
    "${shape}_patch" "$@"
}

printf '# %s=%s DURATION=%s REPS=%s RATE=%s%s, %s\n' "$count_name" "$COUNT" "$SECONDS_LOGICAL" "$REPS" "$RATE" \
    "${FLAGS:+ FLAGS=$FLAGS}${SYNC_VOICES:+ SYNC_VOICES=$SYNC_VOICES}" "$(bench_machine)"
# run_build FILE: a patch ondavi.K[f].pd runs with build K's folder on the path.
run_build() {
    local file=$1 k
    k=$(basename "$file" .pd)
    k=${k#ondavi.}
    k=${k%f}
    [[ $k =~ ^[0-9]+$ ]] && objdir=${objdirs[$k]}
    bench_pd_run "$file"
}
printf "%-12s %-11s %6s $column_format %5s %9s %9s %9s %8s %8s %7s %9s\n" wave mode freq "$column" build \
    ondavi_ms osc_ms empty_ms ondavi_ns osc_ns ratio min_ratio
for s in $SHAPES; do
    for freq in $(freqs_of "$s"); do
        patch "$work/osc.pd" "$s" "$freq" osc
        patch "$work/empty.pd" "$s" "$freq" empty
        for mode in $MODES; do
            approx=0; [[ $mode == approximate ]] && approx=1
            for wave in $WAVES; do
                builds=()
                for k in "${!objdirs[@]}"; do
                    for fine in $fine_modes; do
                        fine_flag=; [[ $fine == 1 ]] && fine_flag="-fine "
                        patch "$work/ondavi.$k${fine_flag:+f}.pd" "$s" "$freq" ondavi \
                            "$("${shape}_object" "$wave" "$freq" "$approx")"
                        builds+=("$work/ondavi.$k${fine_flag:+f}.pd")
                    done
                done
                bench_alternate "$REPS" run_build "${builds[@]}" "$work/osc.pd" "$work/empty.pd"
                for build in "${builds[@]}"; do
                    k=$(basename "$build" .pd)
                    printf "%-12s %-11s %6s $column_format %5s " "$wave" "$mode" "$freq" "$s" "${k#ondavi.}"
                    bench_figures "$build.t" "$work/osc.pd.t" "$work/empty.pd.t" "$COUNT" "$SECONDS_LOGICAL" "$RATE"
                done
            done
        done
    done
done
