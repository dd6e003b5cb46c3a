#!/usr/bin/env bash
# Per-voice cost of hard sync from the benchmark binary (bench/
# bench_residual.cpp): for each waveform, master frequency and voice count,
# ns per voice and sample of [ondavi~ -sync] at ratio 4 and of as many
# copies of the [osc~] loop measured beside them, and the ratio (medians of
# REPS repetitions, all interleaved in random order so that a change of the
# machine's load meets every one alike).
#
# Usage: scripts/bench-sync.sh [build dir, default build/perf]
# Environment: REPS [5], MIN_TIME [0.05] seconds per repetition, FILTER [.]
# (a regular expression on the names, e.g. FILTER='saw/440').
set -euo pipefail
cd "$(dirname "$0")/.."
bench="${1:-build/perf}/bench/ondavi_bench"
[[ -x $bench ]] || { echo "no $bench: build it first" >&2; exit 1; }
REPS=${REPS:-5} MIN_TIME=${MIN_TIME:-0.05} FILTER=${FILTER:-.}

# shellcheck source=lib/pd.sh
. scripts/lib/pd.sh
# shellcheck source=lib/bench.sh
. scripts/lib/bench.sh
bench_machine
bench_medians "$bench" "^Sync/.*$FILTER" "$MIN_TIME" "$REPS" |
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
