#!/usr/bin/env bash
# Measures how much of ondavi~'s output is not a wanted harmonic (aliases and
# interpolation noise, dB re the harmonics) at pitches from 20 Hz to 15 kHz,
# for every waveform in exact and approximate mode and for Pd's [phasor~],
# with tones rendered by the real Pd, and draws docs/images/fidelity.png.
# Also prints the table of figures at the pitches the fidelity tests hold,
# as docs/fidelity.md shows it.
#
#   scripts/fidelity-plot.sh [BUILD_DIR]     (default: build/tests, the `tests` preset)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/tests}
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
build_preset tests -B "$build" --target ondavi_fidelity_sweep >/dev/null

sweep="$build/tests/ondavi_fidelity_sweep"
data=docs/images/fidelity.tsv
mkdir -p docs/images
"$sweep" sweep >"$data"

# Columns of the data: 1 pitch, then exact / approximate pairs for saw (2, 3),
# rsaw (4, 5), square (6, 7), triangle (8, 9), sawtriangle (10, 11) and pulse
# (12, 13), then [phasor~] (14), then the same pairs on the fine table set
# (-fine): saw (15, 16) ... pulse (25, 26), of which the plot draws the exact
# ones (the approximate ones lie on them).  rsaw is saw mirrored and measures
# the same, so it shares saw's curve.  The black circles are another
# system's best wavetable oscillator (a saw), as the fidelity document says.
gnuplot <<EOF
set terminal pngcairo size 1100,700 font "Sans,11" noenhanced
set output "docs/images/fidelity.png"
set title "ondavi~ at 44.1 kHz: energy outside the wanted harmonics (aliases + interpolation noise)"
set xlabel "fundamental (Hz)"
set ylabel "dB re the wanted harmonics' energy"
set logscale x
set xrange [20:15000]
set yrange [-150:10]
set xtics ("20" 20, "50" 50, "100" 100, "200" 200, "500" 500, "1k" 1000, "2k" 2000, "5k" 5000, "10k" 10000, "15k" 15000)
set ytics 10
set grid xtics ytics lc rgb "#dddddd"
set key outside right top spacing 1.2
set arrow from 2756.25,-150 to 2756.25,10 nohead dt 3 lc rgb "#888888"
set label "Nyquist / 8" at 2850,-145 tc rgb "#666666"
plot "$data" using 1:2  with lines lw 2 lc rgb "#1f77b4" title "saw, rsaw", \
     ""      using 1:3  with lines lw 2 dt 2 lc rgb "#1f77b4" title "saw, rsaw approx", \
     ""      using 1:6  with lines lw 2 lc rgb "#d62728" title "square", \
     ""      using 1:7  with lines lw 2 dt 2 lc rgb "#d62728" title "square approx", \
     ""      using 1:8  with lines lw 2 lc rgb "#2ca02c" title "triangle", \
     ""      using 1:9  with lines lw 2 dt 2 lc rgb "#2ca02c" title "triangle approx", \
     ""      using 1:10 with lines lw 2 lc rgb "#9467bd" title "sawtriangle", \
     ""      using 1:11 with lines lw 2 dt 2 lc rgb "#9467bd" title "sawtriangle approx", \
     ""      using 1:12 with lines lw 2 lc rgb "#ff7f0e" title "pulse (width 0.3)", \
     ""      using 1:13 with lines lw 2 dt 2 lc rgb "#ff7f0e" title "pulse approx", \
     ""      using 1:14 with lines lw 3 lc rgb "#000000" title "Pd [phasor~] (naive saw)", \
     ""      using 1:15 with lines lw 2.5 dt 3 lc rgb "#1f77b4" title "saw, rsaw -fine", \
     ""      using 1:19 with lines lw 2.5 dt 3 lc rgb "#d62728" title "square -fine", \
     ""      using 1:21 with lines lw 2.5 dt 3 lc rgb "#2ca02c" title "triangle -fine", \
     ""      using 1:23 with lines lw 2.5 dt 3 lc rgb "#9467bd" title "sawtriangle -fine", \
     ""      using 1:25 with lines lw 2.5 dt 3 lc rgb "#ff7f0e" title "pulse -fine", \
     "-"     using 1:2 with points pt 6 ps 1.5 lc rgb "#000000" title "another system's wavetable saw"
31 -77
41 -70
73 -74
110 -69
e
EOF
echo "fidelity-plot: wrote $data and docs/images/fidelity.png" >&2

"$sweep" table
