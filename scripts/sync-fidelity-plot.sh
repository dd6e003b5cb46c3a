#!/usr/bin/env bash
# Measures hard sync in the real Pd against its ideal (the Fourier series of
# one master period of the naive synced slave) for ondavi~ -sync and for a
# naive sync, with the ratio swept from 1 to 8 (the saw at masters of 110,
# 440 and 1234 Hz, the square and triangle at 440 Hz), and draws
# docs/images/sync-fidelity.png and docs/images/sync-fidelity-waves.png.
# Then prints the tables of figures of docs/fidelity.md.
#
#   scripts/sync-fidelity-plot.sh [BUILD_DIR]     (default: build/tests, the `tests` preset)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/tests}
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
build_preset tests -B "$build" --target ondavi_fidelity_sync_sweep >/dev/null

sweep="$build/tests/ondavi_fidelity_sync_sweep"
data=docs/images/sync-fidelity.tsv
mkdir -p docs/images
"$sweep" sweep >"$data"

# Columns: 1 the ratio, then ondavi~ / naive pairs: the saw at 110 Hz (2, 3),
# 440 Hz (4, 5) and 1234 Hz (6, 7), the square (8, 9) and the triangle
# (10, 11) at 440 Hz.

# plot OUTPUT TITLE PLOT: one chart of alias against the ratio.
plot() {
  gnuplot <<GNUPLOT
set terminal pngcairo size 1100,650 font "Sans,11" noenhanced
set output "$1"
set title "$2"
set xlabel "slave frequency / master frequency"
set ylabel "dB re the harmonics' energy"
set xrange [1:8]
set yrange [-140:0]
set ytics 10
set grid xtics ytics lc rgb "#dddddd"
set key outside right top spacing 1.2
$3
GNUPLOT
}
plot "docs/images/sync-fidelity.png" "Hard-synced saw at 44.1 kHz: energy off the master's harmonics (alias) against the ratio" \
  'plot "'"$data"'" using 1:2 with lines lw 2 lc rgb "#1f77b4" title "ondavi~ -sync, master 110 Hz", \
     ""      using 1:4 with lines lw 2 lc rgb "#2ca02c" title "ondavi~ -sync, master 440 Hz", \
     ""      using 1:6 with lines lw 2 lc rgb "#d62728" title "ondavi~ -sync, master 1234 Hz", \
     ""      using 1:3 with lines lw 2 dt 2 lc rgb "#1f77b4" title "naive sync, master 110 Hz", \
     ""      using 1:5 with lines lw 2 dt 2 lc rgb "#2ca02c" title "naive sync, master 440 Hz", \
     ""      using 1:7 with lines lw 2 dt 2 lc rgb "#d62728" title "naive sync, master 1234 Hz"'
plot "docs/images/sync-fidelity-waves.png" "Hard sync at 44.1 kHz, master 440 Hz: alias of the saw, square and triangle against the ratio" \
  'plot "'"$data"'" using 1:4  with lines lw 2 lc rgb "#1f77b4" title "ondavi~ -sync saw", \
     ""      using 1:8  with lines lw 2 lc rgb "#d62728" title "ondavi~ -sync square", \
     ""      using 1:10 with lines lw 2 lc rgb "#2ca02c" title "ondavi~ -sync triangle", \
     ""      using 1:5  with lines lw 2 dt 2 lc rgb "#1f77b4" title "naive sync, saw", \
     ""      using 1:9  with lines lw 2 dt 2 lc rgb "#d62728" title "naive sync, square", \
     ""      using 1:11 with lines lw 2 dt 2 lc rgb "#2ca02c" title "naive sync, triangle"'
echo "sync-fidelity-plot: wrote $data, docs/images/sync-fidelity.png and docs/images/sync-fidelity-waves.png" >&2

"$sweep" table
