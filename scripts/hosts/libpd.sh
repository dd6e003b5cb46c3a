# shellcheck shell=bash disable=SC2154  # sourced by scripts/hosts.sh after common.sh
# libpd with many instances on many threads, as plug-in hosts embed Pd: Pd
# 0.53.1 from Debian 12's source package (the Windows Pd's source), built
# with `configure --enable-libpd --enable-libpd-instance` (PDINSTANCE and
# PDTHREADS) twice: plainly and with ThreadSanitizer.  Each build leaves in
# its folder include/ (m_pd.h, z_libpd.h) and lib/ (libpd.so, libpd.a).
#   scripts/hosts.sh libpd          # the plain build's folder
#   scripts/hosts.sh libpd tsan     # the ThreadSanitizer build's folder
libpd_build() {
  local src=$1 out=$2 work=$2/work
  shift 2
  mkdir -p "$out"
  cp -r "$src" "$work"
  (cd "$work" && ./autogen.sh >/dev/null 2>&1 &&
    ./configure -q --enable-libpd --enable-libpd-instance --disable-portaudio --disable-portmidi \
      --disable-alsa --disable-jack --disable-oss "$@" >/dev/null 2>&1 &&
    make -s -C src -j"${ONDAVI_JOBS:-$(nproc)}" libpd.la >/dev/null 2>&1) ||
    { echo "hosts: the libpd build in $work failed" >&2; return 1; }
  mkdir -p "$out/include" "$out/lib"
  cp "$work"/src/m_pd.h "$work"/src/z_libpd.h "$out/include/"
  cp -a "$work"/src/.libs/libpd.so* "$work"/src/.libs/libpd.a "$out/lib/"
  rm -rf "$work"
}

prepare_libpd() {
  local dir=$1 src
  install_missing dpkg-dev autoconf automake libtool make gcc
  src=$(bookworm_pd_source "$dir/source")
  src=$(dirname "$src")
  libpd_build "$src" "$dir/plain"
  libpd_build "$src" "$dir/tsan" CFLAGS="-g -O1 -fsanitize=thread" LDFLAGS="-fsanitize=thread"
  rm -rf "$dir/source"
}
prepare_host libpd prepare_libpd
case "${2:-plain}" in
  plain | tsan) echo "$hosts_cache/libpd/${2:-plain}" ;;
  *) echo "usage: scripts/hosts.sh libpd [plain | tsan]" >&2; exit 2 ;;
esac
