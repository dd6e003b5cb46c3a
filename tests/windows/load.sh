#!/usr/bin/env bash
# Loads the Windows object in the Windows Pd under wine and plays it:
#   ONDAVI_PD="$(scripts/hosts.sh windows)" tests/windows/load.sh DIR
# DIR holds ondavi~.dll.  A patch creates [ondavi~ saw 440], records a
# second of it to a WAV file and quits with 7; the test checks the exit
# code, the console (wine ends its lines in CRLF) and that the file holds
# a signal.  The Windows and Linux samples are not compared here: the
# end-to-end suites do that.
set -euo pipefail
module_dir="$(cd "${1:?usage: load.sh DIR}" && pwd)"
read -r -a pd <<<"${ONDAVI_PD:?ONDAVI_PD: the command that starts the Windows Pd}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/load.pd" <<'EOF'
#N canvas 0 0 450 300 12;
#X obj 10 10 loadbang;
#X obj 10 30 t b b b;
#X obj 10 50 ondavi~ saw 440;
#X obj 10 70 tabwrite~ rec;
#X obj 10 90 delay 1000;
#X msg 10 110 \; pd dsp 1;
#X obj 200 10 table rec 44100;
#X msg 10 130 write -wave -bytes 4 saw.wav rec;
#X obj 10 150 soundfiler;
#X msg 10 170 \; pd quit 7;
#X connect 0 0 1 0;
#X connect 1 0 4 0;
#X connect 1 1 3 0;
#X connect 1 2 5 0;
#X connect 2 0 3 0;
#X connect 4 0 7 0;
#X connect 7 0 8 0;
#X connect 8 0 9 0;
EOF

# A console of its own, as a file: the wineserver outlives Pd by seconds
# and would hold a pipe open that long.
status=0
(cd "$work" && timeout 60 "${pd[@]}" -nogui -nosound -nomidi -batch -nrt -stderr -noprefs \
   -r 44100 -path "$module_dir" -open load.pd >console.txt 2>&1) || status=$?
console="$(tr -d '\r' <"$work/console.txt")"

fail=0
expect() { grep -qxF "$1" <<<"$console" || { echo "load: no console line \"$1\"" >&2; fail=1; }; }
[ "$status" = 7 ] || { echo "load: Pd ended with $status, not the 7 of \"pd quit 7\"" >&2; fail=1; }
expect "ondavi~: creating look up tables"
# A band-limited saw overshoots 1 a little (Gibbs): about 1.16.
grep -qx 'saw.wav: biggest amplitude = 1\.1[0-9]*' <<<"$console" || { echo "load: no saw in saw.wav" >&2; fail=1; }
if grep -q "couldn't create" <<<"$console"; then echo "load: ondavi~ was not created" >&2; fail=1; fi
[ "$fail" = 0 ] || { echo "--- console:" >&2; echo "$console" >&2; exit 1; }
echo "load: ondavi~ plays in the Windows Pd ($(wc -c <"$work/saw.wav") bytes recorded)"
