# shellcheck shell=bash disable=SC2154  # sourced by scripts/hosts.sh after common.sh
# The client of Pd's package manager (deken), as Pd runs it: Debian's
# pd-deken unpacked (never installed), and tclsh to run its code.  Prints
# the path of deken-plugin.tcl.
install_missing tcl
prepare_deken() {
  private_apt "$1/.apt" "deb [signed-by=$keyring] $(debian_archive) bookworm main"
  apt_opts+=(-o "Dir::State::status=$1/.apt/status")
  : >"$1/.apt/status"
  unpack_resolved "$1" pd-deken
}
prepare_host deken prepare_deken
find "$hosts_cache/deken" -name deken-plugin.tcl | head -n 1
