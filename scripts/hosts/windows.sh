# A Windows x64 Pd run under wine: Pd 0.53.1 from Debian 12's source package
# (what Debian users run), cross-built with mingw-w64 by windows.mk into
# $hosts_cache/windows/pd (pd.dll, pd.com, pd.exe), with a wine prefix of
# its own.  Prints the command words that start the console Pd.  Sourced by
# scripts/hosts.sh (strict mode, common.sh loaded), also by windows64.sh,
# which sets win_floatsize=64 for Pd64 (pd64.dll, pd64.com, pd64.exe).

win_dir="$hosts_cache/windows"
win_floatsize="${win_floatsize:-32}"
win_pd=pd
[ "$win_floatsize" = 32 ] || win_pd=pd64
install_missing gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 wine wine64 dpkg-dev make

# Pd's source, from the source package of this machine's own archive.
win_pdsrc="$(bookworm_pd_source "$win_dir/src")"

# make skips what is built already (ONDAVI_JOBS: parallel jobs).
make -s -j"${ONDAVI_JOBS:-$(nproc)}" -f "$here/hosts/windows.mk" PD_SRC="$win_pdsrc" \
  OUT="$win_dir/pd" FLOATSIZE="$win_floatsize" >&2

# The wine prefix: made once (wine would otherwise make one in ~/.wine on
# first use, and pop up dialogs for components the tests never need).
win_prefix="$win_dir/prefix"
if [ ! -f "$win_prefix/system.reg" ]; then
  rm -rf "$win_prefix"
  WINEPREFIX="$win_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$win_prefix" wineserver -w
  [ -f "$win_prefix/system.reg" ] || { echo "hosts: wineboot made no prefix in $win_prefix" >&2; exit 1; }
fi

echo "env WINEPREFIX=$win_prefix WINEDEBUG=-all wine $win_dir/pd/$win_pd.com"
