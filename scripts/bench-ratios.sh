#!/usr/bin/env bash
# Per-sample cost of the signal routine from the benchmark binary, as ratios
# to the [osc~] loop measured beside it (bench/bench_perform.cpp):
# medians of REPS repetitions, for every waveform, mode, frequency and sweep,
# through the plain path and the block path (baseline and AVX2).  The
# repetitions of all benchmarks run interleaved in random order, so that a
# change of the machine's load meets every benchmark alike.
#
# Usage: scripts/bench-ratios.sh [build dir, default build/perf]
#   (`cmake --preset perf && cmake --build --preset perf` builds it)
# Environment: REPS [5], MIN_TIME [0.1] seconds per repetition, FILTER [.]
# (a regular expression on the names, e.g. FILTER='pulse/exact').
set -euo pipefail
cd "$(dirname "$0")/.."
bench="${1:-build/perf}/bench/ondavi_bench"
[[ -x $bench ]] || { echo "no $bench: build it first" >&2; exit 1; }
REPS=${REPS:-5} MIN_TIME=${MIN_TIME:-0.1} FILTER=${FILTER:-.}

# shellcheck source=lib/bench.sh
. scripts/lib/bench.sh
bench_medians "$bench" "Perform/.*$FILTER" "$MIN_TIME" "$REPS" |
    awk '
    { ns[$1] = $2 }
    END {
        printf "%-12s %-11s %5s %-8s %8s %9s %8s %8s %7s\n", "wave", "mode", "freq", "sweep",
               "plain", "baseline", "avx2", "osc~", "ratio"
        # The interleaved repetitions come in random order: print in the
        # benchmark'"'"'s own.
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
