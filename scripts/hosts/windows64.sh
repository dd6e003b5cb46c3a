# Pd64 for Windows x64 under wine: the Windows host of windows.sh built
# with PD_FLOATSIZE=64 (pd64.dll, pd64.com, pd64.exe beside the 32-bit Pd).
# Prints the command words that start it.  Pd64 loads only objects named
# for it: ondavi~.windows-amd64-64.dll.
# Sourced by scripts/hosts.sh (strict mode, common.sh loaded).

win_floatsize=64
# shellcheck source=windows.sh
. "$here/hosts/windows.sh"
