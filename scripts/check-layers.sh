#!/usr/bin/env bash
# The code's layers, bottom to top: numeric, tables, waves, block, object.
# A file may include headers of its own layer and of those below, never of
# a layer above, and only the host object (src/object) may include Pd's
# m_pd.h.  Lists every include that breaks the rule and fails if there is
# one.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(numeric tables waves block object)
rank() { local i; for i in "${!layers[@]}"; do [ "${layers[i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }

broken=0
while IFS= read -r file; do
  own=$(rank "$(cut -d/ -f2 <<<"$file")")
  ((own >= 0)) || continue
  while IFS= read -r header; do
    if [ "$header" = m_pd.h ] && [ "${layers[own]}" != object ]; then
      echo "check-layers: $file includes m_pd.h outside the host object"; broken=1
    fi
    other=$(rank "${header%%/*}")
    if ((other > own)); then
      echo "check-layers: $file includes $header, a layer above its own"; broken=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^">]*\)[">].*/\1/p' "$file")
done < <(git ls-files 'src/*/*')
((broken == 0)) && echo "check-layers: every include points to its own layer or below"
((broken == 0))
