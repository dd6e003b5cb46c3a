# Sourced by the scripts that drive Pd's real GUI (screenshot-help.sh,
# layout-vs-gui.sh): the packages they need, a virtual X display, and a
# cleanup that ends the processes the script started and removes its
# scratch folder ($gui_work).  Expects strict mode.

# shellcheck source=lib/apt.sh
. scripts/lib/apt.sh

# gui_packages: installs xvfb, puredata-gui, imagemagick and xdotool when
# missing (through sudo if not root).
gui_packages() { install_missing xvfb puredata-gui imagemagick xdotool; }

gui_work="$(mktemp -d)"
gui_pids=()
gui_cleanup() {
  local pid
  for pid in "${gui_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$gui_work"
}
trap gui_cleanup EXIT

# gui_display WIDTHxHEIGHT: starts Xvfb on a free display (-displayfd writes
# its number into a pipe) and exports DISPLAY.
gui_display() {
  local display
  mkfifo "$gui_work/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$gui_work/display" 2>/dev/null &
  gui_pids+=("$!")
  read -r display <"$gui_work/display"
  export DISPLAY=":$display"
}
