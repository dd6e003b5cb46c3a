# shellcheck shell=bash
# Building a preset of CMakePresets.json, one way for every script.  Sourced;
# expects strict mode.
#
# jobs: the parallel jobs for builds and tests, ONDAVI_JOBS or the
# processors; exported, also as CMake's and CTest's own settings, so that
# every build, every ctest and the scripts this one starts use as many.
jobs=${ONDAVI_JOBS:-$(nproc)}
export ONDAVI_JOBS=$jobs CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

# build_preset PRESET [-B DIR] [--target TARGET]... [--keep] [CMAKE ARGUMENT...]:
# configures PRESET (its output kept out of the log) and builds it, the build
# preset's targets or the given ones.  -B builds into DIR instead of the
# preset's folder.  --keep leaves a folder that is configured already as it
# is (another script's build of the same preset, with tests, say) and only
# builds it as far as it is out of date; the CMAKE ARGUMENTs then apply to a
# new folder only.
build_preset() {
  local preset=$1 dir="" keep=0 targets=()
  shift
  while (($#)); do
    case $1 in
      -B) dir=$2; shift 2 ;;
      --target) targets+=(--target "$2"); shift 2 ;;
      --keep) keep=1; shift ;;
      *) break ;;
    esac
  done
  local where=(--preset "$preset")
  [ -z "$dir" ] || where=("$dir")
  if ((keep == 0)) || [ ! -f "${dir:-build/$preset}/CMakeCache.txt" ]; then
    cmake --preset "$preset" ${dir:+-B "$dir"} "$@" >/dev/null || return
  fi
  cmake --build "${where[@]}" "${targets[@]}"
}
