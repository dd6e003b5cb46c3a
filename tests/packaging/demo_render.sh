#!/usr/bin/env bash
# The demo renders through the real Pd, one float WAV and one spectrogram per
# render.  Recorded at unity gain, the saw and rsaw sweeps (exact and
# approximate), the naive [phasor~] saw and the hard-sync sweeps (ondavi~
# and naive) hold no sample above 1.2 in magnitude: the Gibbs overshoot,
# about 1.18, and nothing more.  The square sweeps stay within 4/pi, the
# height of the lone fundamental that is all that fits at the top of the
# sweep.  Every render is finite, of full length
# and not silent.
#   demo_render.sh BUILD_DIR SOURCE_DIR WAVPEAK
. "$(dirname "$0")/lib.sh"
build=$1 src=$2 wavpeak=$3

"$src/scripts/render-demo.sh" "$build" "$scratch" 1 1 || fail "the demo did not render" "$scratch/pd.log"

bounded=(saw saw-approx rsaw rsaw-approx phasor-saw sync-saw naive-sync-saw)
squares=(square square-approx)
others=(triangle triangle-approx sawtriangle sawtriangle-approx pulse pulse-approx pulse-width)
wavs() { for name in "$@"; do echo "$scratch/$name.wav"; done; }
mapfile -t bounded_wavs < <(wavs "${bounded[@]}")
mapfile -t square_wavs < <(wavs "${squares[@]}")
mapfile -t other_wavs < <(wavs "${others[@]}")
"$wavpeak" --frames 44100 --min-peak 0.5 1.2 "${bounded_wavs[@]}" || fail "a saw sweep is out of bounds"
"$wavpeak" --frames 44100 --min-peak 0.5 1.2733 "${square_wavs[@]}" || fail "a square sweep is out of bounds"
"$wavpeak" --frames 44100 --min-peak 0.3 4 "${other_wavs[@]}" || fail "a render is broken"
for name in "${bounded[@]}" "${squares[@]}" "${others[@]}"; do
  [ -s "$scratch/$name.png" ] || fail "no spectrogram $name.png"
done
echo "demo: $((${#bounded[@]} + ${#squares[@]} + ${#others[@]})) renders within bounds, each with its spectrogram"
