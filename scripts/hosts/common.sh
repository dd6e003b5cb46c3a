# shellcheck shell=bash
# Shared by the host scripts: the cache folder, the Debian archive this
# machine already uses, and a private apt set-up for another release or
# architecture that leaves the machine's own package lists untouched.
# Sourced by scripts/hosts.sh; expects strict mode.

hosts_cache="${ONDAVI_HOSTS:-$HOME/.cache/ondavi/hosts}"
mkdir -p "$hosts_cache"

# The first Debian archive named in the machine's apt sources (deb822 or
# one-line form).  Never written into the project: always read here.
debian_archive() {
  local uri
  uri=$( { sed -n 's#^URIs: *\([a-z]*://[^ ]*/debian\)/\{0,1\} *$#\1#p' /etc/apt/sources.list.d/*.sources 2>/dev/null
           awk '/^deb / { for (i = 2; i <= NF; i++) if ($i ~ /:\/\/.*\/debian\/?$/) { print $i; break } }' \
               /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null; } | head -n 1)
  [ -n "$uri" ] || { echo "hosts: no Debian archive in this machine's apt sources" >&2; return 1; }
  echo "${uri%/}"
}

# private_apt DIR LINE...: an apt state of its own in DIR whose sources are
# the given one-line entries ("deb [arch=arm64] URI bookworm main", say).
# Sets apt_opts for apt-get and apt-cache calls that use it, and updates it.
private_apt() {
  local dir=$1
  shift
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/etc/preferences.d"
  printf '%s\n' "$@" >"$dir/etc/sources.list"
  apt_opts=(-o "Dir::Etc::sourcelist=$dir/etc/sources.list" -o "Dir::Etc::sourceparts=-"
            -o "Dir::Etc::preferencesparts=$dir/etc/preferences.d"
            -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
            -o "Dir::State::status=/var/lib/dpkg/status" -o "Debug::NoLocking=1"
            -o "APT::Sandbox::User=root")
  apt-get "${apt_opts[@]}" update -qq >/dev/null
}

# fetch_debs DIR PACKAGE...: downloads the packages' .debs into DIR with the
# private apt set up by private_apt (apt-get download, no install).
fetch_debs() {
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && apt-get "${apt_opts[@]}" download -qq "$@" >/dev/null)
}

# unpack_debs DIR ROOT: every .deb in DIR unpacked into ROOT (dpkg -x).
unpack_debs() {
  local deb
  mkdir -p "$2"
  for deb in "$1"/*.deb; do dpkg -x "$deb" "$2"; done
}

# install_missing PACKAGE...: the machine's own packages (qemu, cross
# compilers), installed when missing.
# shellcheck source=../lib/apt.sh
. "$here/lib/apt.sh"

# keyring: the machine's Debian keyring, which holds the keys of the
# releases before and after its own.
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# prepare_host NAME STEP: the host NAME in "$hosts_cache/NAME", made by
# `STEP DIR` into a folder of its own and moved into place once STEP has
# finished, so that a run cut short leaves nothing that looks prepared.  A
# lock keeps two runs (parallel tests, say) from preparing it at once.
# Everything STEP prints goes to stderr: stdout is for the command.
prepare_host() {
  local name=$1 step=$2 root="$hosts_cache/$1" lock
  exec {lock}>"$hosts_cache/$name.lock"
  flock "$lock"
  if [ ! -f "$root/.prepared" ]; then
    rm -rf "$root" "$root.partial"
    mkdir -p "$root.partial"
    "$step" "$root.partial" >&2
    touch "$root.partial/.prepared"
    mv "$root.partial" "$root"
  fi
  exec {lock}>&-
}

# resolved_debs PACKAGE...: the packages with every dependency, as
# NAME=VERSION, as apt would install them on an empty system of the
# private apt's architecture (alternatives chosen as apt chooses them).
resolved_debs() {
  apt-get "${apt_opts[@]}" install -s -qq --no-install-recommends "$@" |
    awk '$1 == "Inst" { sub(/^\(/, "", $3); print $2 "=" $3 }'
}

# foreign_apt DIR ARCH SUITE: a private apt for another architecture whose
# dependency resolution starts from an empty system.
foreign_apt() {
  local dir=$1 arch=$2 suite=$3
  private_apt "$dir" "deb [arch=$arch signed-by=$keyring] $(debian_archive) $suite main"
  : >"$dir/status"
  apt_opts+=(-o "APT::Architecture=$arch" -o "APT::Architectures=$arch" -o "Dir::State::status=$dir/status")
}

# unpack_resolved DIR PACKAGE...: the packages and (with the private apt set
# up) what resolved_debs adds, downloaded and unpacked into DIR.  The apt
# state and the .debs live in DIR/.apt while it works, and go afterwards.
unpack_resolved() {
  local dir=$1
  shift
  fetch_debs "$dir/.apt/debs" "$@"
  unpack_debs "$dir/.apt/debs" "$dir"
  rm -rf "$dir/.apt"
}

# pd_of_trixie DIR PACKAGE...: Debian 13's Pd packages for this machine's
# architecture unpacked into DIR.  Their binaries run on Debian 12 with its
# own libraries (they need glibc 2.35), which are installed when missing.
pd_of_trixie() {
  local dir=$1
  shift
  install_missing libasound2 libjack-jackd2-0 libportaudio2
  private_apt "$dir/.apt" "deb [arch=$(dpkg --print-architecture) signed-by=$keyring] $(debian_archive) trixie main"
  unpack_resolved "$dir" "$@"
}

# pd_of_release_for ARCH SUITE DIR [PACKAGE...]: a Debian release's Pd
# (puredata-core unless packages are named) for an architecture, with every
# library it needs down to the C library and its loader, unpacked into DIR:
# a root to run it in with qemu-user -L DIR, or, for this machine's
# architecture, through DIR's own loader (pd_through_own_loader).  From
# Debian 13 on /lib is /usr/lib (merged /usr), which the packages leave to
# the base system: the link is made here.
pd_of_release_for() {
  local arch=$1 suite=$2 dir=$3
  shift 3
  (($#)) || set -- puredata-core
  foreign_apt "$dir/.apt" "$arch" "$suite"
  local debs
  mapfile -t debs < <(resolved_debs "$@")
  ((${#debs[@]})) || { echo "hosts: no $* for $arch in $suite" >&2; return 1; }
  unpack_resolved "$dir" "${debs[@]}"
  [ -e "$dir/lib" ] || ln -s usr/lib "$dir/lib"
}

# pd_of_bookworm_for ARCH DIR: Debian 12's puredata-core for another
# architecture, to be run with qemu-user -L DIR.
pd_of_bookworm_for() { pd_of_release_for "$1" bookworm "$2"; }

# pd_through_own_loader ROOT: the command words that run ROOT's Pd (of this
# machine's architecture) on ROOT's own C library and libraries, through
# ROOT's dynamic loader, whatever glibc this machine has.
pd_through_own_loader() {
  local root=$1 triple
  triple=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
  local loader
  loader=$(find "$root/lib/$triple/" "$root/usr/lib/$triple/" -maxdepth 1 -name 'ld-linux*.so.*' 2>/dev/null | head -n 1)
  [ -n "$loader" ] || { echo "hosts: no dynamic loader in $root" >&2; return 1; }
  echo "$loader --library-path $root/lib/$triple:$root/usr/lib/$triple $root/usr/lib/puredata/bin/pd"
}

# bookworm_pd_source DIR: Pd 0.53.1's source, from Debian 12's puredata
# source package of this machine's own archive, unpacked into DIR once;
# prints the folder of its m_pd.h (PD/src).  Needs dpkg-dev.
pd_source_header() { find "$1" -maxdepth 3 -path '*/puredata-0.53.1*/src/m_pd.h' 2>/dev/null | head -n 1; }
bookworm_pd_source() {
  local dir=$1
  if [ -z "$(pd_source_header "$dir")" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    private_apt "$dir/.apt" "deb-src $(debian_archive) bookworm main"
    (cd "$dir" && apt-get "${apt_opts[@]}" source -qq puredata >/dev/null 2>&1) \
      || { echo "hosts: apt-get source puredata failed" >&2; return 1; }
    rm -rf "$dir/.apt"
  fi
  [ -n "$(pd_source_header "$dir")" ] || { echo "hosts: no Pd source in $dir" >&2; return 1; }
  dirname "$(pd_source_header "$dir")"
}
