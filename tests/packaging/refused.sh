#!/usr/bin/env bash
# A Pd that refuses the class hears nothing more from the object: the
# single-precision object put under Pd64's name, Pd64 says "refusing to load
# 32bit-float object" (its own line), and the object's setup then prints no
# banner and builds no tables.
#   ONDAVI_PD="$(scripts/hosts.sh pd64)" refused.sh OBJECT   # a 32-bit build
. "$(dirname "$0")/lib.sh"
object="${1:?usage: refused.sh OBJECT}"
mkdir -p "$scratch/objects"
cp "$object" "$scratch/objects/ondavi~.linux-amd64-64.so"
cat >"$scratch/refused.pd" <<'PATCH'
#N canvas 0 0 400 300 12;
#X obj 10 10 ondavi~ saw 440;
#X obj 10 40 loadbang;
#X msg 10 70 \; pd quit;
#X connect 1 0 2 0;
PATCH
pd_batch "$scratch/pd.log" -nostdpath -path "$scratch/objects" -open "$scratch/refused.pd" || fail "Pd failed" "$scratch/pd.log"
grep -q "^refusing to load 32bit-float object 'ondavi~'" "$scratch/pd.log" || fail "Pd64 did not refuse the object" "$scratch/pd.log"
if grep -q '^ondavi~:' "$scratch/pd.log"; then fail "the refused object still spoke" "$scratch/pd.log"; fi
echo "refused: Pd64 refused the single-precision object, which said nothing"
