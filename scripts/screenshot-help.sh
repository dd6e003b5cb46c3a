#!/usr/bin/env bash
# Takes the picture of the help patch shown in the README: the real Pd GUI
# under a virtual X display (Xvfb), DSP on, the saw example clicked to 440 Hz
# so that the waveform and the spectrum are drawn.
#   scripts/screenshot-help.sh [BUILD_DIR [OUT.png]]
# Defaults: build, docs/images/help-patch.png.  Installs xvfb, puredata-gui,
# imagemagick and xdotool when missing (Debian or Ubuntu, through sudo if you
# are not root).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-docs/images/help-patch.png}"
help="$PWD/ondavi~-help.pd"

. scripts/gui-display.sh
gui_packages
[ -f "$build/ondavi~.pd_linux" ] || { echo "screenshot-help: no ondavi~.pd_linux in $build (build first)" >&2; exit 1; }

# A display of the size the help patch is laid out for.
gui_display 1280x800

pd -nosound -nomidi -nrt -noprefs -path "$build" -open "$help" -send "pd dsp 1" >/dev/null 2>&1 &
gui_pids+=("$!")
window=""
for _ in $(seq 50); do
  window=$(xdotool search --name "^ondavi~-help.pd" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "screenshot-help: the help patch's window did not appear" >&2; exit 1; }
sleep 1

# Where the [440( of the saw example sits: its box in the patch file, plus the
# window's position and the 32-pixel menu bar above the canvas.
read -r wx wy < <(head -n 1 "$help" | awk '{ print $3, $4 }')
read -r bx by < <(awk '/^#X msg [0-9]+ [0-9]+ 440;/ { print $3, $4; exit }' "$help")
xdotool mousemove $((wx + bx + 8)) $((wy + 32 + by + 10)) click 1
sleep 3     # the scope redraws every 200 ms, the spectrum every 2048 samples

mkdir -p "$(dirname "$out")"
import -window "$window" -colors 64 "PNG8:$out"
echo "screenshot-help: $out ($(stat -c %s "$out") bytes)"
