# Pd as a headless host, and patches built box by box.  Sourced by the
# scripts and by tests/packaging; the C++ side of the same job is the rig in
# tests/e2e/rig.
#
# Environment:
#   ONDAVI_PD           the command words that start Pd (default: pd), so that
#                       another host runs the same way, e.g.
#                       ONDAVI_PD="qemu-aarch64 -L ROOT ROOT/usr/bin/pd"
#   ONDAVI_PD_SLOWDOWN  a factor of 1 or more for every time limit, for slow
#                       hosts (default 1)
# as the C++ rig reads them (tests/e2e/rig/pd_process.h).
# Shell variables the caller may set before a call:
#   pd_rate             the sample rate (default 44100)
#   pd_wrapper          an array of words put before Pd's (valgrind and its options, say)

read -r -a pd_command <<<"${ONDAVI_PD:-pd}"
pd_rate=${pd_rate:-44100}
pd_wrapper=()

# pd_headless LOG TIMEOUT ARGS...: Pd with no GUI, sound or MIDI, in batch
# mode (logical time runs as fast as the processor allows), printing to
# stderr, with no saved preferences; the ARGS follow (-path, -open, -send...).
# Its console goes to LOG ("-" for stdout); it is killed after TIMEOUT
# seconds times ONDAVI_PD_SLOWDOWN.  Returns Pd's exit status (124 on time out).
pd_headless() {
  local log=$1 limit
  limit=$(awk -v t="$2" -v f="${ONDAVI_PD_SLOWDOWN:-1}" 'BEGIN { if (f < 1) f = 1; l = int(t * f + 0.5); print (l < 1 ? 1 : l) }')
  shift 2
  local command=(timeout "$limit" "${pd_wrapper[@]}" "${pd_command[@]}"
                 -nogui -nosound -nomidi -batch -nrt -stderr -noprefs -r "$pd_rate" "$@")
  if [ "$log" = - ]; then
    "${command[@]}" 2>&1
  else
    "${command[@]}" >"$log" 2>&1
  fi
}

# Patch building.  Boxes are numbered in the order they are added, per
# canvas; each adding function stores the new box's number in the variable
# named by its first argument ("-" for none), for pd_connect:
#   pd_patch "$file" 800 600
#   pd_obj bang 10 10 loadbang
#   pd_msg quit 10 40 '\; pd quit'
#   pd_connect "$bang" 0 "$quit" 0
# Text goes into the file as given: escape Pd's ; , $ with a backslash.
pd_patch_file=
pd_boxes=0
pd_box_stack=()
pd_subpatch_names=()

# pd_patch FILE [WIDTH HEIGHT [FONT]]: starts FILE with its main canvas.
pd_patch() {
  pd_patch_file=$1
  pd_boxes=0
  pd_box_stack=()
  pd_subpatch_names=()
  echo "#N canvas 0 0 ${2:-800} ${3:-600} ${4:-12};" >"$pd_patch_file"
}

# pd_box VAR KIND X Y TEXT...: a box of any kind (obj, msg, floatatom...).
pd_box() {
  local var=$1 kind=$2 x=$3 y=$4
  shift 4
  if (($#)); then
    echo "#X $kind $x $y $*;" >>"$pd_patch_file"
  else
    echo "#X $kind $x $y;" >>"$pd_patch_file"
  fi
  [ "$var" = - ] || printf -v "$var" '%d' "$pd_boxes"
  pd_boxes=$((pd_boxes + 1))
}
pd_obj() { local var=$1 x=$2 y=$3; shift 3; pd_box "$var" obj "$x" "$y" "$@"; }
pd_msg() { local var=$1 x=$2 y=$3; shift 3; pd_box "$var" msg "$x" "$y" "$@"; }

# pd_connect FROM OUTLET TO INLET
pd_connect() { echo "#X connect $1 $2 $3 $4;" >>"$pd_patch_file"; }

# pd_subpatch NAME [WIDTH HEIGHT] ... pd_end VAR X Y: a subpatch [pd NAME]; the boxes
# between are numbered within it, and VAR receives its number in the canvas
# around it.
pd_subpatch() {
  pd_box_stack+=("$pd_boxes")
  pd_boxes=0
  echo "#N canvas 0 0 ${2:-600} ${3:-400} $1 0;" >>"$pd_patch_file"
  pd_subpatch_names+=("$1")
}
pd_end() {
  local var=$1 x=$2 y=$3 last=$((${#pd_box_stack[@]} - 1))
  local name=${pd_subpatch_names[$last]}
  pd_boxes=${pd_box_stack[$last]}
  unset "pd_box_stack[$last]" "pd_subpatch_names[$last]"
  pd_box_stack=("${pd_box_stack[@]}")
  pd_subpatch_names=("${pd_subpatch_names[@]}")
  echo "#X restore $x $y pd $name;" >>"$pd_patch_file"
  [ "$var" = - ] || printf -v "$var" '%d' "$pd_boxes"
  pd_boxes=$((pd_boxes + 1))
}

# pd_e2e PD MODULE_DIR [SLOWDOWN [CTEST ARGUMENT...]]: the end-to-end
# suites of the native build (the `e2e` test preset, build/tests) against
# another host: the Pd that the command words PD start, loading the object
# from MODULE_DIR, every time limit stretched by SLOWDOWN (for emulated
# hosts).
pd_e2e() {
  local pd=$1 dir=$2 slowdown=${3:-}
  shift $(($# < 3 ? $# : 3))
  (cd "$(dirname "${BASH_SOURCE[0]}")/../.." &&
    ONDAVI_PD="$pd" ONDAVI_MODULE_DIR="$dir" ONDAVI_PD_SLOWDOWN="$slowdown" ctest --preset e2e "$@")
}
