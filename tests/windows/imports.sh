#!/usr/bin/env bash
# Checks what a Windows build of the object needs when Pd loads it:
#   tests/windows/imports.sh OBJECT.dll [PD.dll]
# - it imports from pd.dll (or pd64.dll) and Windows' own DLLs only: a
#   runtime DLL of the compiler (libstdc++-6.dll, libgcc_s_seh-1.dll,
#   libwinpthread-1.dll) is missing on a user's machine, and Pd then says
#   "couldn't create" with error 126;
# - it exports ondavi_tilde_setup and nothing else;
# - given the Windows Pd's own DLL, every name it takes from Pd is one that
#   DLL exports (else Windows refuses the object with error 127).
set -euo pipefail
object="${1:?usage: imports.sh OBJECT.dll [PD.dll]}"
pd_dll="${2:-}"
objdump="${OBJDUMP:-x86_64-w64-mingw32-objdump}"

# DLLs every Windows x64 since Windows 7 has in its system folder.
system_dlls="kernel32.dll msvcrt.dll advapi32.dll user32.dll ws2_32.dll ntdll.dll shell32.dll ole32.dll"

fail=0
words() { tr '\n' ' ' <<<"$1" | sed 's/ *$//'; }
table="$("$objdump" -p "$object")"

# "DLL Name: X" opens each DLL's block; its lines "vma hint name" follow.
dlls="$(awk '/^\tDLL Name: / { print $3 }' <<<"$table")"
[ -n "$dlls" ] || { echo "imports: no import table in $object" >&2; exit 1; }
for dll in $dlls; do
  lower="$(tr '[:upper:]' '[:lower:]' <<<"$dll")"
  case " pd.dll pd64.dll $system_dlls " in
    *" $lower "*) ;;
    *) echo "imports: $object imports $dll, which is neither Pd nor part of Windows" >&2; fail=1 ;;
  esac
done

exports="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/ s/^\t\[ *[0-9]*\] //p' <<<"$table")"
if [ "$exports" != ondavi_tilde_setup ]; then
  echo "imports: $object exports $(words "$exports") (only ondavi_tilde_setup expected)" >&2
  fail=1
fi

if [ -n "$pd_dll" ]; then
  pd_name="$(basename "$pd_dll" | tr '[:upper:]' '[:lower:]')"
  from_pd="$(awk -v want="$pd_name" '
    /^\tDLL Name: / { inside = (tolower($3) == want); next }
    inside && /^\t[0-9a-f]+\t/ { print $NF }
    /^$/ { inside = 0 }' <<<"$table" | sort)"
  offered="$("$objdump" -p "$pd_dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/ s/^\t\[ *[0-9]*\] //p' | sort)"
  missing="$(comm -23 <(echo "$from_pd") <(echo "$offered"))"
  if [ -n "$missing" ]; then
    echo "imports: $pd_name does not export $(words "$missing")" >&2
    fail=1
  fi
  [ -n "$from_pd" ] || { echo "imports: $object takes nothing from $pd_name" >&2; fail=1; }
fi

[ "$fail" = 0 ] && echo "imports: $object needs only $(words "$dlls")"
exit "$fail"
