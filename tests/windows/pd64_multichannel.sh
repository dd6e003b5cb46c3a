#!/usr/bin/env bash
# The Windows Pd64 object finds Pd's multichannel functions in Pd64's own
# library, pd64.dll, and not in a pd.dll.  No Windows Pd64 of 0.54 or later
# (the first with multichannel signals) can be built here, so a stand-in
# pd64.dll (standin/pd64.c) plays one: it reports version 0.55, exports
# signal_setmultiout, and records what the object's setup asks of it.  A
# program loads a decoy pd.dll, the stand-in and the object under wine,
# runs the setup, and the class must come out multichannel, with its
# "phases" method.
#   ONDAVI_WINE="env WINEPREFIX=... wine" pd64_multichannel.sh OBJECT.dll
set -euo pipefail
object="${1:?usage: pd64_multichannel.sh OBJECT.dll}"
read -r -a wine <<<"${ONDAVI_WINE:?ONDAVI_WINE: the command words that start a Windows program}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc=x86_64-w64-mingw32-gcc

"$cc" -O2 -shared -o "$work/pd64.dll" "$here/standin/pd64.c"
"$cc" -O2 -shared -o "$work/pd.dll" "$here/standin/decoy.c"
"$cc" -O2 -static -o "$work/load.exe" "$here/standin/load.c"
cp "$object" "$work/"
output="$(cd "$work" && timeout 60 "${wine[@]}" load.exe . "$(basename "$object")" </dev/null 2>/dev/null | tr -d '\r')" \
  || { echo "pd64_multichannel: the program failed:"; echo "$output"; exit 1; }

flags=$(sed -n 's/^class flags //p' <<<"$output")
methods=$(sed -n 's/^methods //p' <<<"$output")
fail=0
# 0x10: CLASS_MULTICHANNEL, given only where signal_setmultiout was found.
[ -n "$flags" ] && (((flags & 0x10) != 0)) || { echo "pd64_multichannel: the class is not multichannel (flags ${flags:-none})"; fail=1; }
[[ " $methods " == *" phases "* ]] || { echo "pd64_multichannel: no phases method ($methods)"; fail=1; }
[ "$fail" = 0 ] || { echo "$output"; exit 1; }
echo "pd64_multichannel: found signal_setmultiout in pd64.dll: class flags $flags, methods $methods"
