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
