# shellcheck shell=bash
# Installing what is missing of the machine's own Debian packages, one way
# for every script (scripts/setup.sh, the hosts' tools, the GUI scripts).
# Sourced; expects strict mode.

# install_missing PACKAGE...: installs those of the packages that are not
# installed yet, through sudo when not root; nothing when all are.  apt's
# output goes to stderr (the hosts' scripts print a command on stdout).
# Safe beside other installs: apt waits for their lock.
install_missing() {
  local p missing=() sudo=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "$(basename "$0"): installing ${missing[*]}" >&2
  local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900)
  # A fresh machine has no package lists yet, and old lists may name
  # versions the archive no longer holds: the lists are updated then.
  compgen -G '/var/lib/apt/lists/*_Packages' >/dev/null || "${apt[@]}" update -qq >&2
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >&2 ||
    { "${apt[@]}" update -qq >&2 && "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >&2; }
}
