#!/usr/bin/env bash
# Renders the demo patch headless through the real Pd and draws a spectrogram
# of every render:
#   scripts/render-demo.sh BUILD_DIR OUT_DIR [SECONDS [GAIN]]
# BUILD_DIR holds ondavi~.pd_linux.  OUT_DIR receives NAME.wav (float32) and
# NAME.png for each render, and pd.log.  GAIN scales what is written: sox
# clips float samples above 1 when it reads them, so the spectrograms want
# the overshoot kept below full scale: at unity gain the saw sweeps peak at
# 1.18, the square and pulse sweeps at 4/pi = 1.27 (the lone fundamental at
# the top) and the pulse-width sweep at 1.36 (measured in 10 s renders).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
out="$2"
seconds="${3:-10}"
gain="${4:-0.5}"

# Every render the patch makes, with the title of its spectrogram.
renders=(
  "saw|ondavi~ saw"                 "saw-approx|ondavi~ saw, approximate"
  "rsaw|ondavi~ rsaw"               "rsaw-approx|ondavi~ rsaw, approximate"
  "square|ondavi~ square"           "square-approx|ondavi~ square, approximate"
  "triangle|ondavi~ triangle"       "triangle-approx|ondavi~ triangle, approximate"
  "sawtriangle|ondavi~ sawtriangle" "sawtriangle-approx|ondavi~ sawtriangle, approximate"
  "pulse|ondavi~ pulse, width 0.5"  "pulse-approx|ondavi~ pulse, width 0.5, approximate"
  "pulse-width|ondavi~ pulse at 220 Hz, width swept from 0 to 1"
  "phasor-saw|naive saw from Pd's [phasor~]"
  "sync-saw|ondavi~ -sync saw, master 220 Hz, ratio swept from 1 to 8"
  "naive-sync-saw|naive sync saw, master 220 Hz, ratio swept from 1 to 8"
)

[ -f "$build/ondavi~.pd_linux" ] || { echo "render-demo: no ondavi~.pd_linux in $build" >&2; exit 1; }

# "ondavi-demo-quit 1" tells the patch to quit Pd once the files are written
# (a click on the patch's own render message leaves Pd running).
# Pd takes the output folder inside a message, where a blank would split it:
# render into a fresh temporary folder and move the results afterwards.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# shellcheck source=lib/pd.sh
. "$root/scripts/lib/pd.sh"
pd_headless "$work/pd.log" 600 -path "$build" -open "$root/demo/ondavi~-demo.pd" \
   -send "ondavi-demo-quit 1" -send "ondavi-demo $seconds $work $gain" || true
if grep -qiE "error|couldn't create" "$work/pd.log"; then
  cat "$work/pd.log" >&2
  echo "render-demo: Pd reported an error" >&2
  exit 1
fi

for entry in "${renders[@]}"; do
  name="${entry%%|*}"
  title="${entry#*|}"
  wav="$work/$name.wav"
  [ -s "$wav" ] || { cat "$work/pd.log" >&2; echo "render-demo: $name.wav was not written" >&2; exit 1; }
  case "$name" in
    pulse-width) ;;
    *sync-saw) title="$title in $seconds s" ;;
    *) title="$title: 20 Hz to 20 kHz in $seconds s" ;;
  esac
  sox -V1 "$wav" -n spectrogram -x 1000 -y 513 -t "$title" -c "ondavi~ demo" -o "$work/$name.png"
done

mkdir -p "$out"
mv "$work"/*.wav "$work"/*.png "$work/pd.log" "$out/"
