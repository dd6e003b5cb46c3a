#!/usr/bin/env bash
# The cost of ondavi~'s code from the benchmark binary, as ratios to the
# [osc~] loop measured beside it, in one of three shapes:
#   scripts/bench-ratios.sh [BUILD_DIR]            the signal routine, per sample
#       (bench/bench_perform.cpp): every waveform, mode, frequency and
#       sweep, through the plain path and the block path (baseline and AVX2)
#   scripts/bench-ratios.sh --voices [BUILD_DIR]   many voices in one [ondavi~]
#       (bench/bench_voices.cpp): for each waveform, mode, voice count and
#       pitch, ns per voice and sample of the voices' kernel, of as many
#       single-channel instances, and of as many copies of the [osc~] loop
#   scripts/bench-ratios.sh --sync [BUILD_DIR]     hard sync (bench/bench_residual.cpp):
#       for each waveform, master frequency and voice count, ns per voice
#       and sample of [ondavi~ -sync] at ratio 4 and of as many copies of
#       the [osc~] loop, after a line naming the processor
# BUILD_DIR defaults to build/perf (`cmake --preset perf && cmake --build
# --preset perf` builds it).  The figures are medians of REPS repetitions,
# the repetitions of all benchmarks interleaved in random order, so that a
# change of the machine's load meets every benchmark alike.
# Environment: REPS [5], MIN_TIME seconds per repetition [0.1; voices, sync 0.05],
# FILTER [.] (a regular expression on the names, e.g. FILTER='pulse/exact').
set -euo pipefail
cd "$(dirname "$0")/.."
shape=perform
case ${1:-} in --voices | --sync) shape=${1#--}; shift ;; esac
bench="${1:-build/perf}/bench/ondavi_bench"
[[ -x $bench ]] || { echo "no $bench: build it first" >&2; exit 1; }
REPS=${REPS:-5} FILTER=${FILTER:-.}

# shellcheck source=lib/bench.sh
. scripts/lib/bench.sh

# perform_table: the signal routine's medians as a table, in the
# benchmark's own order (the interleaved repetitions come in random order).
perform_table() {
    awk '
    { ns[$1] = $2 }
    END {
        printf "%-12s %-11s %5s %-8s %8s %9s %8s %8s %7s\n", "wave", "mode", "freq", "sweep",
               "plain", "baseline", "avx2", "osc~", "ratio"
        split("saw rsaw square triangle sawtriangle pulse", waves, " ")
        split("exact approximate", modes, " ")
        split("20 110 1234 4321", freqs, " ")
        split("constant swept", sweeps, " ")
        for (a = 1; a in waves; a++) for (b = 1; b in modes; b++)
        for (c = 1; c in freqs; c++) for (d = 1; d in sweeps; d++) {
            key = waves[a] "/" modes[b] "/" freqs[c] "/" sweeps[d]
            if (!(("Perform/" key "/plain") in ns)) continue
            osc = ns["Perform/" key "/osc"]
            fast = ns["Perform/" key "/avx2"]
            printf "%-12s %-11s %5s %-8s %8.2f %9.2f %8.2f %8.2f %7.2f\n", waves[a], modes[b], freqs[c],
                   sweeps[d], ns["Perform/" key "/plain"], ns["Perform/" key "/baseline"], fast, osc,
                   fast / osc
        }
    }'
}

# voices_table: the voices' medians as a table, one row per group, sorted.
voices_table() {
    awk '
    {
        name = $1
        group = name; sub(/\/[a-z]+$/, "", group); what = name; sub(/.*\//, "", what)
        ns[group, what] = $2
        if (!(group in seen)) { seen[group] = 1; order[++groups] = group }
    }
    END {
        printf "%-40s %8s %8s %8s %8s %8s\n", "group (frequency 0: mixed; VoiceClass: N mod 8)", "voices", "single",
               "osc~", "ratio", "single/"
        for (g = 1; g <= groups; g++) {
            k = order[g]; osc = ns[k, "osc"]
            printf "%-40s %8.2f %8.2f %8.2f %8.2f %8.2f\n", k, ns[k, "voices"], ns[k, "single"], osc,
                   ns[k, "voices"] / osc, ns[k, "single"] / osc
        }
    }' | { read -r header; echo "$header"; sort; }
}

# sync_table: the synced voices' medians as a table, one row per group, sorted.
sync_table() {
    awk '
    {
        group = $1; sub(/\/[a-z~]+$/, "", group); what = $1; sub(/.*\//, "", what)
        ns[group, what] = $2
        if (!(group in seen)) { seen[group] = 1; order[++groups] = group }
    }
    END {
        printf "%-28s %8s %8s %8s\n", "wave/master Hz/voices", "sync", "osc~", "ratio"
        for (g = 1; g <= groups; g++) {
            k = order[g]
            printf "%-28s %8.2f %8.2f %8.2f\n", substr(k, 6), ns[k, "sync"], ns[k, "osc"], ns[k, "sync"] / ns[k, "osc"]
        }
    }' | { read -r header; echo "$header"; sort; }
}

case $shape in
    perform) bench_medians "$bench" "Perform/.*$FILTER" "${MIN_TIME:-0.1}" "$REPS" | perform_table ;;
    voices) bench_medians "$bench" "^Voice.*$FILTER" "${MIN_TIME:-0.05}" "$REPS" | voices_table ;;
    sync)
        # shellcheck source=lib/pd.sh
        . scripts/lib/pd.sh
        bench_machine
        bench_medians "$bench" "^Sync/.*$FILTER" "${MIN_TIME:-0.05}" "$REPS" | sync_table
        ;;
esac
