#!/usr/bin/env bash
# The main job, shown on a new machine: installs what is missing, builds
# ondavi~, renders 20 Hz to 20 kHz sweeps of every waveform (exact and
# approximate), a pulse-width sweep, Pd's naive [phasor~] saw and a hard-sync
# sweep beside a naive sync through the real Pd, headless, and draws a
# spectrogram of each render.
#   scripts/demo.sh            10-second sweeps into out/demo/
# ONDAVI_DEMO_SECONDS sets another length.  The object is built with the
# `release` preset (build/release), or into ONDAVI_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build="${ONDAVI_BUILD_DIR:-build/release}"
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
build_preset release -B "$build" --target ondavi_tilde

out=out/demo
rm -rf "$out"
# Half scale (-6 dB): the overshoot of the band-limited waveforms (at unity
# gain up to 1.36, in the pulse-width sweep; 1.18 for the saw) stays below
# full scale for players and for sox.
scripts/render-demo.sh "$build" "$out" "${ONDAVI_DEMO_SECONDS:-10}" 0.5

echo
echo "ondavi~ demo, rendered by Pd through $build/ondavi~.pd_linux:"
for wav in "$out"/*.wav; do
  echo "  $wav  ${wav%.wav}.png"
done
echo "Compare out/demo/saw.png (ondavi~) with out/demo/phasor-saw.png (naive [phasor~]),"
echo "and out/demo/sync-saw.png (ondavi~ -sync) with out/demo/naive-sync-saw.png (naive sync)."
