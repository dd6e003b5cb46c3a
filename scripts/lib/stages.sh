# shellcheck shell=bash
# The one way the scripts run a list of stages (scripts/test.sh and the
# scripts it runs as stages).  Sourced after scripts/lib/build.sh; expects
# strict mode.  A stage is one line:
#   stage NAME COMMAND...
# A failing stage does not stop the ones after it.  At the end
#   stages_report
# prints one line per stage, "PREFIX: NAME passed (N s)" or "... failed",
# then "PREFIX: N passed, N failed", and fails if any stage failed.  PREFIX
# is stages_prefix, by default the script's file name.
#
# Builds that several stages need are made once, before them:
#   build tests                        # build_preset, with a heading, timed
#   stage unit after "build tests" ctest --preset unit
# after fails the stage at once when the build or stage it names failed;
# the builds' times get a line of their own in the report, and they are not
# counted among the stages.

stages_prefix=${stages_prefix:-$(basename "$0")}
stage_names=()
stage_results=()
stage_times=()
stage_builds=()
declare -A stage_passed  # NAME or "build PRESET": 1 passed, 0 failed

# stage NAME COMMAND...: a heading, then COMMAND in a subshell with errexit
# in force (a function of several commands stops at the first that fails:
# errexit is switched off around the subshell, since a command whose status
# is tested would run with it ignored), its result and seconds recorded.
# It reads no input.
stage() {
  local name=$1 start=$SECONDS status errexit=0
  shift
  echo "=== $stages_prefix: $name"
  [[ $- == *e* ]] && errexit=1
  set +e
  (set -e; "$@") </dev/null
  status=$?
  if ((errexit)); then set -e; fi
  stage_names+=("$name")
  stage_times+=($((SECONDS - start)))
  if ((status == 0)); then stage_results+=(passed); else stage_results+=(failed); fi
  stage_passed[$name]=$((status == 0))
}

# build PRESET [BUILD_PRESET ARGUMENT...]: build_preset, with a heading,
# recorded as "build PRESET".
build() {
  local preset=$1 start=$SECONDS status=0
  echo "=== $stages_prefix: build $preset"
  build_preset "$@" || status=$?
  stage_passed["build $preset"]=$((status == 0))
  stage_builds+=("$preset $((SECONDS - start)) s")
}

# after NAME COMMAND...: COMMAND, if the stage or build NAME passed.
after() {
  [ "${stage_passed[$1]:-0}" = 1 ] || { echo "$stages_prefix: $1 failed" >&2; return 1; }
  shift
  "$@"
}

# stages_report: the stages' lines, the builds' times, the summary line;
# fails if a stage failed.
stages_report() {
  local i passed=0 failed=0 width=12
  for i in "${!stage_names[@]}"; do ((${#stage_names[i]} <= width)) || width=${#stage_names[i]}; done
  echo
  for i in "${!stage_names[@]}"; do
    printf '%s: %-*s %s (%d s)\n' "$stages_prefix" "$width" "${stage_names[i]}" "${stage_results[i]}" "${stage_times[i]}"
    if [ "${stage_results[i]}" = passed ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  done
  if ((${#stage_builds[@]})); then
    echo "$stages_prefix: builds: $(printf '%s, ' "${stage_builds[@]}" | sed 's/, $//')"
  fi
  echo "$stages_prefix: $passed passed, $failed failed"
  ((failed == 0))
}
