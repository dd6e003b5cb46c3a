#!/usr/bin/env bash
# Prepares one of the hosts the object is tested in, once, into a cache
# folder, and prints the command that runs it:
#   scripts/hosts.sh NAME        # e.g. pd055, pd64, arm64, armhf, windows, libpd
# Each host has its own script, scripts/hosts/NAME.sh.  The cache is
# $ONDAVI_HOSTS (default ~/.cache/ondavi/hosts); a host already prepared
# there is not prepared again.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
name="${1:?usage: scripts/hosts.sh NAME}"
[ -f "$here/hosts/$name.sh" ] || { echo "hosts: no host named $name" >&2; exit 2; }
# shellcheck source=hosts/common.sh
. "$here/hosts/common.sh"
. "$here/hosts/$name.sh"
