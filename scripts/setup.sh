#!/usr/bin/env bash
# Installs, when missing, every Debian package the project needs to build,
# test, benchmark, fuzz, check the formatting and render its demo.  Safe to
# run again.
set -euo pipefail
# shellcheck source=lib/apt.sh
. "$(dirname "$0")/lib/apt.sh"

install_missing \
  cmake g++ make pkg-config \
  puredata-core puredata-dev \
  libgtest-dev libbenchmark-dev \
  libsndfile1-dev libfftw3-dev \
  clang libclang-rt-14-dev clang-format \
  sox gnuplot-nox valgrind zip unzip python3
