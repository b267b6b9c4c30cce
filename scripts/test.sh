#!/bin/sh
# Builds everything and runs every test, each once: the native unit suite,
# the same suite under the sanitizers, the Windows build's tests under Wine,
# built once with GCC and once with clang (each in its own build folder and
# Wine prefix), the 64-bit server kit's build (windows-x64) with its tests in
# a 64-bit prefix, the static checks (scripts/lint.sh), and the fuzz targets
# side by side for a bounded time (VQ_FUZZ_SECONDS per target, default 20).
#
# The GCC build's Wine tests run as the self-test bundle that integrators run
# on Windows: zipped, unpacked into an empty folder and run by vqSelfTest.exe
# (scripts/selftest-bundle.sh, scripts/selftest-wine.sh); ctest runs only
# that preset's other tests (packaging, SDK, documents, images, signing),
# those without the label selftest_bundle. The same bundle runs, beside
# those, in a 64-bit prefix with a wineserver of its own, where the 32-bit
# programs run under WoW64 as on a 64-bit Windows, beside the 64-bit
# reference server (the runner's Windows 7 way of holding them,
# --no-nested-jobs, only in the 32-bit prefix). The clang build runs its
# whole ctest.
#
# What does not depend on another runs beside it, as lanes, each at a
# priority of its own (start_lane): each preset's build and then its tests,
# the fuzz targets, the static checks. Each Wine
# preset's prefix is made, and its wineserver started, while it builds; the
# wineserver is shared by every Wine test of that preset and stopped at the
# end, whatever happened. The lanes' output is printed as each lane ends,
# then the time of every phase and of the whole run, wall and CPU.
#
# VQ_TEST_BUILD_JOBS: compile jobs of each build (default: half the
# processors; the builds run at the same time).
set -eu
cd "$(dirname "$0")/.."
root="$PWD"

# Milliseconds since the epoch.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Milliseconds as seconds with one decimal.
seconds() { echo "$(($1 / 1000)).$(($1 % 1000 / 100))"; }
# The CPU time, user and system, in milliseconds, of the processes that a
# shell had waited for, from what its `times` wrote into FILE. (`times` must
# run in that shell itself: a command substitution's shell has waited for
# none.)
children_cpu_ms() {
  awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; i++) { split($i, part, "m"); sub("s", "", part[2]); total += part[1] * 60 + part[2] }
    printf "%.0f", total * 1000 }' "$1"
}

# The whole machine's busy and total CPU time so far, in clock ticks.
machine_cpu() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat; }

run_start=$(now_ms)
machine_start=$(machine_cpu 2>/dev/null || echo "0 0")
sh scripts/install-deps.sh
deps_ms=$(($(now_ms) - run_start))

processors=$(nproc 2>/dev/null || echo 4)
build_jobs="${VQ_TEST_BUILD_JOBS:-$(((processors + 1) / 2))}"
fuzz_seconds="${VQ_FUZZ_SECONDS:-20}"
# The presets whose tests run under Wine, each in the prefix of its build
# tree; the first is the one whose tests run as the self-test bundle.
wine_presets="windows windows-clang windows-x64"
bundle_preset=windows
# The prefix in which the bundle runs again, under WoW64.
wow64_prefix="$root/build/selftest/wow64-prefix"

logs="$root/build/test-run"
rm -rf "$logs"
mkdir -p "$logs"

stop_wine() {
  for preset in $wine_presets; do
    WINEPREFIX="$root/build/$preset/wineprefix" sh scripts/wine-session.sh stop >/dev/null 2>&1 || true
  done
  WINEPREFIX="$wow64_prefix" WINEARCH=win64 sh scripts/wine-session.sh stop >/dev/null 2>&1 || true
}
lanes=""
# No wineserver may outlive the run, even after a failure or an interrupt.
trap 'for lane in $lanes; do kill "${lane#*:}" 2>/dev/null || true; done; stop_wine' EXIT
trap 'exit 130' INT TERM

# phase LANE NAME COMMAND...: runs the command with its output in the lane's
# log and records how long it took and how it ended.
phase() {
  lane="$1" name="$2"
  shift 2
  start=$(now_ms)
  times >"$logs/$lane.times"
  cpu_start=$(children_cpu_ms "$logs/$lane.times")
  echo "==> [$lane] $name" >>"$logs/$lane.log"
  rc=0
  "$@" >>"$logs/$lane.log" 2>&1 </dev/null || rc=$?
  elapsed=$(($(now_ms) - start))
  times >"$logs/$lane.times"
  cpu=$(($(children_cpu_ms "$logs/$lane.times") - cpu_start))
  printf '%s\t%s\t%s\t%s\n' "$name" "$elapsed" "$rc" "$cpu" >>"$logs/$lane.phases"
  if [ "$rc" -eq 0 ]; then
    echo "==> [$lane] $name: passed ($(seconds "$elapsed") s)"
  else
    echo "==> [$lane] $name: FAILED ($(seconds "$elapsed") s)" >&2
  fi
  return "$rc"
}

build_preset() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$build_jobs"
}

# The prefix's architecture is named here: the build that would tell it may
# not be configured yet.
start_wine() {
  case "$1" in
    *-x64* | *-wow64) architecture=win64 ;;
    *) architecture=win32 ;;
  esac
  WINEPREFIX="$root/build/$1/wineprefix" WINEARCH="$architecture" sh scripts/wine-session.sh start
}

# The Wine tests of one preset, in its prefix, with the wineserver that the
# run holds (ctest's own start and stop of it are left out).
# ctest_wine PRESET LABELS: the tests without those labels (a regular expression).
ctest_wine() {
  ctest --preset "$1" --fixture-exclude-setup wine --fixture-exclude-cleanup wine -LE "$2"
}

start_wow64() {
  mkdir -p "$(dirname "$wow64_prefix")"
  WINEPREFIX="$wow64_prefix" WINEARCH=win64 sh scripts/wine-session.sh start
}

# run_bundle PREFIX ARCHITECTURE WORK_DIR RUN: one of the bundle's runs
# (scripts/selftest-wine.sh's VQ_SELFTEST_RUNS) in the prefix.
run_bundle() {
  zip=$(ls -t build/selftest/vq-selftest-*.zip | head -n 1)
  env WINEPREFIX="$1" WINEARCH="$2" VQ_WINE_SESSION=held VQ_SELFTEST_RUNS="$4" sh scripts/selftest-wine.sh "$zip" "$3"
}

# lane_native PRESET: build, then the unit suite.
lane_native() {
  phase "$1" build build_preset "$1" && phase "$1" test ctest --preset "$1"
}

# lane_wine PRESET: build while the prefix is made, then the tests under Wine;
# for the bundle's preset, the bundle and, beside it, the preset's other tests.
lane_wine() {
  preset="$1"
  mkdir -p "build/$preset"
  phase "$preset-wine" "Wine prefix and wineserver" start_wine "$preset" &
  session=$!
  wow64_session=""
  if [ "$preset" = "$bundle_preset" ]; then
    phase "$preset-wow64" "64-bit Wine prefix and wineserver" start_wow64 &
    wow64_session=$!
  fi
  built=0
  phase "$preset" build build_preset "$preset" || built=$?
  if [ "$preset" = "$bundle_preset" ] && [ "$built" -eq 0 ]; then
    phase "$preset" "self-test bundle" sh scripts/selftest-bundle.sh "build/$preset" build/selftest || built=$?
  fi
  wait "$session" || return 1
  if [ -n "$wow64_session" ]; then wait "$wow64_session" || return 1; fi
  [ "$built" -eq 0 ] || return 1
  if [ "$preset" = "$bundle_preset" ]; then
    phase "$preset-ctest" "tests not in the bundle" ctest_wine "$preset" 'selftest_bundle|wine_session' &
    others=$!
    phase "$preset-wow64" "self-test bundle under Wine, 64-bit prefix (WoW64)" \
      run_bundle "$wow64_prefix" win64 build/selftest/run-wow64 nested-jobs &
    wow64=$!
    ended=0
    phase "$preset" "self-test bundle under Wine" \
      run_bundle "$root/build/$bundle_preset/wineprefix" win32 build/selftest/run "nested-jobs no-nested-jobs" ||
      ended=1
    wait "$others" || ended=1
    wait "$wow64" || ended=1
    return "$ended"
  fi
  phase "$preset" test ctest_wine "$preset" wine_session
}

# start_lane NAME NICENESS COMMAND...: the lane runs at that niceness, it
# and every process it starts. The machine's processors are the run's limit:
# the lanes with a run of Wine tests after their build take them first, so
# that their builds end early and their tests, which time what they start,
# are disturbed least; those whose last step is CPU work that nothing waits
# for (the native suites, then the static checks and the fuzz targets, which
# time nothing but their own run) take what the others leave.
start_lane() {
  name="$1" niceness="$2"
  shift 2
  (
    # This subshell's own process id: that of the shell's parent. Where
    # the priority cannot be set, the lane runs at the usual one.
    renice -n "$niceness" -p "$(exec sh -c 'echo "$PPID"')" >/dev/null 2>&1 || true
    "$@"
  ) &
  lanes="$lanes $name:$!"
}

start_lane native 10 lane_native native
start_lane native-sanitize 10 lane_native native-sanitize
for preset in $wine_presets; do
  start_lane "$preset" 0 lane_wine "$preset"
done
start_lane lint 19 phase lint "static checks" sh scripts/lint.sh
start_lane fuzz 19 phase fuzz "build, then each target for $fuzz_seconds s side by side" \
  sh scripts/fuzz.sh "$fuzz_seconds"

# Each lane's output once it has ended, in the order they were started.
status=0
for lane in $lanes; do
  name="${lane%%:*}"
  wait "${lane#*:}" || status=1
  for log in "$logs/$name".log "$logs/$name"-*.log; do
    [ -f "$log" ] || continue
    echo
    echo "======== $(basename "$log" .log) ========"
    cat "$log"
  done
done
lanes=""
stop_wine

total_ms=$(($(now_ms) - run_start))
echo
echo "==> time by phase (the lanes run side by side; CPU: of the processes that the phase waited for)"
printf '  %-18s %-52s %8s %8s\n' lane phase "wall s" "CPU s"
printf '  %-18s %-52s %8s\n' install-deps "what the run needs" "$(seconds "$deps_ms")"
for phases in "$logs"/*.phases; do
  lane=$(basename "$phases" .phases)
  while IFS="$(printf '\t')" read -r name elapsed rc cpu; do
    result=""
    [ "$rc" -eq 0 ] || { result=" FAILED"; status=1; }
    printf '  %-18s %-52s %8s %8s%s\n' "$lane" "$name" "$(seconds "$elapsed")" "$(seconds "$cpu")" "$result"
  done <"$phases"
done
# CPU time: that of the processes the run waited for (Wine's own processes
# detach from their parents and are not among them), and the whole
# machine's, which holds whatever else ran meanwhile.
times >"$logs/run.times"
cpu=$(children_cpu_ms "$logs/run.times")
machine=$(echo "$machine_start $(machine_cpu 2>/dev/null || echo "0 0")" |
  awk -v t="$total_ms" '{ busy = $3 - $1; all = $4 - $2
    if (all > 0) printf "%.1f of %.0f processors busy on average", busy / (t / 10), all / (t / 10)
    else printf "unknown" }')
echo "  all: $(seconds "$total_ms") s wall; $(seconds "$cpu") s CPU of the run's own processes" \
  "($(awk -v c="$cpu" -v t="$total_ms" 'BEGIN { printf "%.1f", c / t }') processors on average);" \
  "the whole machine: $machine; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"

if [ "$status" -ne 0 ]; then
  echo "Some tests failed; see the output above." >&2
else
  echo "All tests passed."
fi
exit "$status"
