# The figures of the benchmark scripts, sourced by them: medians of Google
# Benchmark repetitions, and timed Pd runs taken alternately.

# bench_medians BENCH FILTER MIN_TIME REPS: runs the benchmark binary's
# benchmarks matching FILTER, REPS repetitions each, all interleaved in
# random order (so that a change of the machine's load meets every one
# alike), and prints one line per benchmark: its name and the median
# nanoseconds per item (1e9 / items_per_second).
bench_medians() {
  "$1" --benchmark_filter="$2" --benchmark_min_time="$3" --benchmark_repetitions="$4" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ && /items_per_second/ {
        name = $1; sub(/_median$/, "", name)
        rate = $0; sub(/.*items_per_second=/, "", rate); unit = substr(rate, length(rate) - 2, 1)
        value = substr(rate, 1, length(rate) - 3) + 0
        if (unit == "G") value *= 1000; else if (unit == "k") value /= 1000
        print name, 1000 / value
    }'
}

# bench_median: the median of the numbers on stdin.
bench_median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# bench_alternate REPS RUN FILE...: REPS rounds of `RUN FILE` for every FILE
# in turn, each run's output (its elapsed milliseconds) appended to FILE.t.
bench_alternate() {
  local reps=$1 run=$2 r f
  shift 2
  for f; do : >"$f.t"; done
  for ((r = 0; r < reps; r++)); do
    for f; do "$run" "$f" >>"$f.t"; done
  done
}

# bench_figures ONDAVI.t OSC.t EMPTY.t COUNT SECONDS RATE: the columns
# ondavi_ms osc_ms empty_ms (medians), ondavi_ns osc_ns (per one of COUNT
# oscillators and sample, the empty patch's time taken off), ratio, and
# min_ratio (the same ratio of the fastest runs, which other load on a
# shared machine disturbs least).
bench_figures() {
  local mo mc me lo lc le
  mo=$(bench_median <"$1"); mc=$(bench_median <"$2"); me=$(bench_median <"$3")
  lo=$(sort -g "$1" | head -1); lc=$(sort -g "$2" | head -1); le=$(sort -g "$3" | head -1)
  awk -v mo="$mo" -v mc="$mc" -v me="$me" -v lo="$lo" -v lc="$lc" -v le="$le" -v k="$4" -v t="$5" -v r="$6" 'BEGIN {
      scale = 1e6 / (k * t * r)  # ms per run to ns per oscillator and sample
      no = mo - me; nc = mc - me
      printf "%9.1f %9.1f %9.1f %8.2f %8.2f %7.2f %9.2f\n", mo, mc, me, no * scale, nc * scale,
             (nc > 0 ? no / nc : 0), (lc - le > 0 ? (lo - le) / (lc - le) : 0)
  }'
}

# bench_pd_run FILE: the elapsed milliseconds that the patch FILE prints
# (a line "ELAPSED: MS"), run in the headless Pd with the object's folder
# $objdir on the path.
bench_pd_run() {
  pd_headless - 600 -path "$objdir" -open "$1" | awk '/^ELAPSED:/ {print $2}'
}

# bench_machine: the processor and the Pd that ran, for a figures' header.
bench_machine() {
  echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $("${pd_command[@]}" -version 2>&1 | head -1)"
}

# bench_pd_timer SECONDS: into the patch being written (pd_patch), the boxes
# that switch DSP on at load, time SECONDS of logical time from then with
# [realtime], print "ELAPSED: MS" and quit Pd.
bench_pd_timer() {
  local lb t dsp timer wait tt elapsed quit
  pd_obj lb 10 10 loadbang
  pd_obj t 10 40 t b b b
  pd_msg dsp 10 70 '\; pd dsp 1'
  pd_obj timer 10 100 realtime
  pd_obj wait 10 130 delay $(($1 * 1000))
  pd_obj tt 10 160 t b b
  pd_obj elapsed 10 190 print ELAPSED
  pd_msg quit 10 220 '\; pd quit'
  pd_connect "$lb" 0 "$t" 0
  pd_connect "$t" 2 "$dsp" 0
  pd_connect "$t" 1 "$timer" 0
  pd_connect "$t" 0 "$wait" 0
  pd_connect "$wait" 0 "$tt" 0
  pd_connect "$tt" 1 "$timer" 1
  pd_connect "$timer" 0 "$elapsed" 0
  pd_connect "$tt" 0 "$quit" 0
}
