#!/usr/bin/env bash
# Replaces one generated section of docs/reliability.md with the text read
# from stdin.  A section is everything between the lines
#   <!-- NAME:begin -->   and   <!-- NAME:end -->
# and a section the file lacks is appended at its end.
# Usage: some-command | scripts/report-section.sh NAME
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
report=docs/reliability.md
body=$(mktemp)
trap 'rm -f "$body" "$body.new"' EXIT
cat >"$body"
mkdir -p docs
touch "$report"
begin="<!-- $name:begin -->"
end="<!-- $name:end -->"
if grep -qxF "$begin" "$report"; then
  awk -v begin="$begin" -v end="$end" -v body="$body" '
    $0 == begin { print; while ((getline line < body) > 0) print line; skip = 1; next }
    $0 == end   { skip = 0 }
    !skip' "$report" >"$body.new"
  mv "$body.new" "$report"
else
  { echo; echo "$begin"; cat "$body"; echo "$end"; } >>"$report"
fi
