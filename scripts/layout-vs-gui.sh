#!/usr/bin/env bash
# Compares tests/packaging/layout.py's estimates of box sizes with what the
# real Pd GUI draws: opens the help patch (with its subpatches) and the demo
# patches in Pd under Xvfb, has a GUI plugin write every canvas item's
# coordinates to a file, and checks each box outline against the estimate.
# Run it after a change of Pd, Tk or fonts:
#   scripts/layout-vs-gui.sh [BUILD_DIR]
# Installs xvfb and puredata-gui when missing (scripts/gui-display.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
. scripts/gui-display.sh
gui_packages
gui_display 1600x1200
work=$gui_work

mkdir "$work/plugin"
cat >"$work/plugin/dump-plugin.tcl" <<'TCL'
proc ::ondavi_dump {} {
    set f [open $::env(ONDAVI_DUMP) w]
    puts $f "font_measured $::font_measured"
    foreach w [winfo children .] {
        if {![winfo exists $w.c]} continue
        set c $w.c
        puts $f "window $w [winfo width $c] [winfo height $c] [wm geometry $w]"
        foreach item [$c find all] {
            puts $f "item $w [$c type $item] {[$c gettags $item]} {[$c coords $item]} {[$c bbox $item]}"
        }
    }
    close $f
    exit
}
after 4000 ::ondavi_dump
TCL

dump() {  # dump OUT PD-ARGS...
  local out=$1
  shift
  ONDAVI_DUMP="$out" timeout 30 pd -nosound -nomidi -nrt -noprefs -path "$build" -path "$work/plugin" "$@" \
    >"$work/pd.log" 2>&1 || true
  [ -s "$out" ] || { cat "$work/pd.log" >&2; echo "layout-vs-gui: no dump from the GUI" >&2; exit 1; }
  grep '^window' "$out" | sed 's/^/  /'
}
dump "$work/help.txt" -open "$PWD/ondavi~-help.pd" \
  -send "pd-reference vis 1" -send "pd-META vis 1" -send "pd-notes vis 1" -send "pd-spectrum vis 1"
dump "$work/demo.txt" -open "$PWD/demo/ondavi~-demo.pd" -open "$PWD/demo/demo-record.pd" \
  -open "$PWD/demo/demo-voice.pd"
grep '^font_measured' "$work/help.txt"
status=0
python3 tests/packaging/layout.py --gui-dump "$work/help.txt" ondavi~-help.pd || status=1
python3 tests/packaging/layout.py --gui-dump "$work/demo.txt" demo/ondavi~-demo.pd \
  demo/demo-record.pd demo/demo-voice.pd || status=1
exit $status
