#!/usr/bin/env bash
# The C++ of src/, tests/ and bench/ in the style of .clang-format:
#   scripts/format.sh           formats every file in place
#   scripts/format.sh --check   changes nothing; lists the files that differ
#                               from the style and fails if there are any
# Files tracked by git only; the .inc tables of cases are data and stay as
# written.  Needs clang-format 14 (Debian's clang-format; scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "format.sh: unknown argument $1 (--check or nothing)" >&2; exit 2 ;;
esac

formatter=
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null; then formatter=$candidate; break; fi
done
[ -n "$formatter" ] || { echo "format.sh: clang-format not found (scripts/setup.sh installs it)" >&2; exit 1; }

mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if ((check == 0)); then
  "$formatter" -i --style=file "${files[@]}"
  exit 0
fi

unformatted=()
for f in "${files[@]}"; do
  "$formatter" --style=file "$f" | cmp -s - "$f" || unformatted+=("$f")
done
if ((${#unformatted[@]})); then
  printf 'format.sh: %s\n' "${unformatted[@]/%/ is not formatted}" >&2
  echo "format.sh: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format; scripts/format.sh formats them" >&2
  exit 1
fi
echo "format.sh: ${#files[@]} files formatted as .clang-format says"
