#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the `fuzz` preset, build/fuzz/)
# and runs each one for a bounded time from the seed corpus in
# tests/fuzz/corpus/; fails on any finding (a sanitizer report, a failed
# property, a timeout, running out of memory).
#
# Usage: scripts/fuzz.sh [--report] [--collect | --no-build] [TARGET...]
#        (targets: waves perform messages voices residual)
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_FORKS     fuzzing processes per target (default 1); FUZZ_FORKS_<target>
#                  overrides it for one target (FUZZ_FORKS_perform=6)
#   FUZZ_PARALLEL  1: run the targets at the same time (default 0)
#   FUZZ_BUILD     build directory (default build/fuzz); a long run wants its own,
#                  since forking runs start their processes from its binaries
#   --report       write the figures into docs/reliability.md: one row per target,
#                  replacing that target's row (the other targets' rows stay)
#   FUZZ_ACCUMULATE=1 with --report: add this run to the target's row instead,
#                  for a further campaign on the same code
#   FUZZ_WORK      where each target's corpus, log and findings go
#                  (default FUZZ_BUILD/fuzz-work)
#   --no-build     run the binaries already in FUZZ_BUILD, for a further
#                  campaign on exactly the code of an earlier one
#   FUZZ_SECTION   the section of docs/reliability.md for the figures (default fuzz)
#   --collect      build and run nothing: take the figures of the run left in
#                  FUZZ_BUILD (FUZZ_SECONDS and FUZZ_FORKS* as that run had them,
#                  FUZZ_SOURCE what it was built from)
# What a run finds is left in build/fuzz/fuzz-work/TARGET/ (log, crash-* files);
# replay one with build/fuzz/ondavi_fuzz_TARGET FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

report=0
collect=0
nobuild=0
targets=()
for arg in "$@"; do
  case $arg in
    --report) report=1 ;;
    --collect) collect=1 ;;
    --no-build) nobuild=1 ;;
    waves | perform | messages | voices | residual) targets+=("$arg") ;;
    *) echo "fuzz.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
((${#targets[@]})) || targets=(waves perform messages voices residual)
seconds=${FUZZ_SECONDS:-60}
forks=${FUZZ_FORKS:-1}
parallel=${FUZZ_PARALLEL:-0}
build=${FUZZ_BUILD:-build/fuzz}
work=${FUZZ_WORK:-$build/fuzz-work}
section=${FUZZ_SECTION:-fuzz}
# What is fuzzed: the commit, and whether the sources differed from it.
# shellcheck source=lib/provenance.sh
. scripts/lib/provenance.sh
source=${FUZZ_SOURCE:-$(provenance)}

# shellcheck source=lib/build.sh
. scripts/lib/build.sh
((collect || nobuild)) || build_preset fuzz -B "$build" $(printf -- '--target ondavi_fuzz_%s ' "${targets[@]}") >/dev/null

# One target: its own corpus directory (new inputs go there; the seeds are
# only read), its log and its artifacts.
forks_of() {
  local v="FUZZ_FORKS_$1"
  echo "${!v:-$forks}"
}

run_target() {
  local t=$1 dir=$work/$1 n
  n=$(forks_of "$1")
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  local fork=()
  ((n > 1)) && fork=(-fork="$n")
  "$build/ondavi_fuzz_$t" "${fork[@]}" -max_total_time="$seconds" -timeout=30 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" "tests/fuzz/corpus/$t" \
    >"$dir/log" 2>&1
}

# Executions from the log: the final statistics of a single process, or the
# last progress line of a forking run, which counts all its processes.
executions() {
  local log=$1 n
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -n "$n" ] || n=$(sed -n 's/^#\([0-9][0-9]*\):.*/\1/p' "$log" | tail -1)
  echo "${n:-0}"
}

findings() {
  find "$1" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l
}

declare -A status
if ((collect)); then
  for t in "${targets[@]}"; do status[$t]=0; grep -q '^INFO: exiting: 0\|^Done [0-9]* runs' "$work/$t/log" || status[$t]=1; done
elif ((parallel)); then
  declare -A pids
  for t in "${targets[@]}"; do run_target "$t" & pids[$t]=$!; done
  for t in "${targets[@]}"; do status[$t]=0; wait "${pids[$t]}" || status[$t]=$?; done
else
  for t in "${targets[@]}"; do status[$t]=0; run_target "$t" || status[$t]=$?; done
fi

failed=0
declare -A execs times found corpora froms
for t in "${targets[@]}"; do
  n=$(executions "$work/$t/log")
  f=$(findings "$work/$t")
  ((status[$t] == 0 && f == 0)) || { failed=1; f=$((f > 0 ? f : 1)); }
  p=$(forks_of "$t")
  printf 'fuzz %-9s %12s executions in %ss (%s process%s), %s finding(s), exit %s\n' \
    "$t" "$n" "$seconds" "$p" "$([ "$p" = 1 ] || echo es)" "$f" "${status[$t]}"
  ((f == 0)) || { echo "  see $work/$t/log"; grep -m3 -E 'ERROR|property failed|runtime error' "$work/$t/log" || true; }
  execs[$t]=$n
  times[$t]="$seconds s × $p ($(date -u '+%Y-%m-%d'))"
  found[$t]=$f
  corpora[$t]=$(find "$work/$t/corpus" -type f | wc -l)
  froms[$t]=$source
done

if ((report)); then
  # The rows already there: | `ondavi_fuzz_T` | executions | campaigns | findings | corpus | built from |
  declare -A old
  while IFS= read -r row; do
    t=$(sed -n 's/^| `ondavi_fuzz_\([a-z]*\)`.*/\1/p' <<<"$row")
    [ -n "$t" ] && old[$t]=$row
  done < <(sed -n "/^<!-- $section:begin -->\$/,/^<!-- $section:end -->\$/p" docs/reliability.md 2>/dev/null)
  for t in "${targets[@]}"; do
    if [ "${FUZZ_ACCUMULATE:-0}" = 1 ] && [ -n "${old[$t]:-}" ]; then
      IFS='|' read -r _ _ e c f _ b _ <<<"${old[$t]}"
      e=$(echo $e) c=$(echo $c) f=$(echo $f) b=$(echo $b)
      execs[$t]=$((e + execs[$t]))
      times[$t]="$c + ${times[$t]}"
      found[$t]=$((f + found[$t]))
      [ "$b" = "${froms[$t]}" ] || froms[$t]="$b; ${froms[$t]}"
    fi
    old[$t]="| \`ondavi_fuzz_$t\` | ${execs[$t]} | ${times[$t]} | ${found[$t]} | ${corpora[$t]} | ${froms[$t]} |"
  done
  {
    echo "Last written $(date -u '+%Y-%m-%d %H:%M UTC') by \`scripts/fuzz.sh --report\`; a row sums every"
    echo "campaign (seconds × processes) run for its target with \`FUZZ_ACCUMULATE=1\`."
    echo
    echo "| Target | Executions | Campaigns | Findings | New corpus inputs | Built from |"
    echo "|---|---|---|---|---|---|"
    for t in waves perform messages voices residual; do [ -n "${old[$t]:-}" ] && echo "${old[$t]}"; done
  } | scripts/report-section.sh "$section"
fi
exit "$failed"
