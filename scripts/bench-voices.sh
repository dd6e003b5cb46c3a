#!/usr/bin/env bash
# Per-voice cost of many voices in one [ondavi~] from the benchmark binary
# (bench/bench_voices.cpp): for each waveform, mode, voice count and pitch,
# ns per voice and sample of the voices' kernel, of as many single-channel
# instances, and of as many copies of the [osc~] loop measured beside them,
# and the ratios to [osc~] (medians of REPS repetitions, all interleaved in
# random order so that a change of the machine's load meets every one alike).
#
# Usage: scripts/bench-voices.sh [build dir, default build/perf]
# Environment: REPS [5], MIN_TIME [0.05] seconds per repetition, FILTER [.]
# (a regular expression on the names, e.g. FILTER='saw/approximate').
set -euo pipefail
cd "$(dirname "$0")/.."
bench="${1:-build/perf}/bench/ondavi_bench"
[[ -x $bench ]] || { echo "no $bench: build it first" >&2; exit 1; }
REPS=${REPS:-5} MIN_TIME=${MIN_TIME:-0.05} FILTER=${FILTER:-.}

# shellcheck source=lib/bench.sh
. scripts/lib/bench.sh
bench_medians "$bench" "^Voice.*$FILTER" "$MIN_TIME" "$REPS" |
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
