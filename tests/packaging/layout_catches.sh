#!/usr/bin/env bash
# The layout check fails on a patch made to break every rule it enforces:
# overlapping boxes, boxes that touch, a box past the window's edge, a wire
# through a box, and an overlap inside a subpatch's own window.
#   layout_catches.sh PYTHON SOURCE_DIR
set -euo pipefail
python=$1 src=$2
here="$src/tests/packaging"
if out=$("$python" "$here/layout.py" "$here/fixtures/overlap.pd"); then
  echo "FAIL: the layout check passed a patch made to overlap" >&2
  exit 1
fi
for want in "[osc~ 440] at 20,20 and [*~ 0.5] at 60,25 overlap or touch" \
            "[440] at 20,80 and [0] at 49,80 overlap or touch" \
            "[dac~] at 380,200 reaches 412,220, outside the 400x300 window" \
            "the wire [440] -> [throw~ x] passes through [print covered]" \
            "inner: [a comment] at 20,20 and [inlet] at 40,30 overlap or touch"; do
  grep -qF "$want" <<<"$out" || { echo "FAIL: the layout check did not report: $want" >&2; echo "$out" >&2; exit 1; }
done
echo "layout check: catches overlap, touching, outside the window, wires through boxes, subpatches"
