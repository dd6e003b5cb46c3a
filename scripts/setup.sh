#!/usr/bin/env bash
# Installs, when missing, every Debian package the project needs to build,
# test, benchmark, fuzz, check the formatting and render its demo.  Safe to
# run again.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  puredata-core puredata-dev
  libgtest-dev libbenchmark-dev
  libsndfile1-dev libfftw3-dev
  clang libclang-rt-14-dev clang-format
  sox gnuplot-nox valgrind zip unzip python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
