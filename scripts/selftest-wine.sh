#!/bin/sh
# Runs the self-test bundle under Wine as an integrator runs it on Windows:
# unpacks the ZIP into an empty folder and starts vqSelfTest.exe there.
# Checks that it ends with 0, that its JUnit file has a test case for every
# test of the programs (as many as the programs list under their manifest's
# filters) and no more, and that its report lists, as "not enforced by this
# system", the rows of windows_facts that Wine does not enforce. It runs
# the bundle twice: holding the test programs in nested jobs, as on Windows 8
# and later, and with --no-nested-jobs, as where jobs do not nest (Windows 7),
# which Wine never is by itself. The files of each run are kept in
# <work dir>/nested-jobs/ and <work dir>/no-nested-jobs/. Exits 1 when any of
# it fails.
#
#   sh scripts/selftest-wine.sh ZIP [work dir]    (default: build/selftest/run)
#
# WINEPREFIX: the Wine prefix (default: build/selftest/wineprefix, made on
#   first use). WINEARCH: its architecture, win32 (the default) or win64.
#   VQ_SELFTEST_JOBS: test programs at a time (default: vqSelfTest's own,
#   two for each processor, at most 16).
# VQ_WINE_SESSION=held: the caller has started the prefix's wineserver
#   (scripts/wine-session.sh start) and stops it; other runs may share it.
# VQ_SELFTEST_RUNS: which of the two runs, one after the other in the order
#   named: "nested-jobs", "no-nested-jobs" or both (the default). The test
#   command runs only "nested-jobs" in its 64-bit prefix.
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
zip="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="${2:-$root/build/selftest/run}"
# WINEARCH: the prefix's architecture, win32 (the default) or win64.
export WINEPREFIX="${WINEPREFIX:-$root/build/selftest/wineprefix}" WINEARCH="${WINEARCH:-win32}"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# The rows that Wine 8 does not enforce (docs/windows-selftest.md).
not_enforced="SecondFirstPipeInstanceIsRefused ClientIsOnlyIdentifiedWhenTheServerImpersonatesIt
KitPipeRefusesAClientWithoutTheUsersSid
ConsoleProgramStartedAsTheServerGetsAConsoleWindow ClientStartedFromAVolumeGuidPathStartsTheServerBesideItself
CommandLineOfMoreThan32766UnitsIsRefused CurrentDirectoryOver259UnitsIsRefused
CmdTakesOnlyTheOrBranchAfterANegativeExitCode"

runs="${VQ_SELFTEST_RUNS:-nested-jobs no-nested-jobs}"
for run in $runs; do
  case "$run" in
    nested-jobs | no-nested-jobs) ;;
    *)
      echo "selftest: VQ_SELFTEST_RUNS names no run \"$run\" (nested-jobs, no-nested-jobs)" >&2
      exit 2
      ;;
  esac
done

rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
(cd "$work" && unzip -q "$zip")
bundle="$(find "$work" -mindepth 1 -maxdepth 1 -type d)"
(cd "$bundle" && sha256sum -c --quiet SHA256SUMS) || { echo "selftest: the bundle's SHA256SUMS do not check" >&2; exit 1; }

if [ "${VQ_WINE_SESSION:-}" != held ]; then
  sh scripts/wine-session.sh start >/dev/null
  trap 'sh "$root/scripts/wine-session.sh" stop >/dev/null 2>&1 || true' EXIT
fi

# Every test of every program: what each lists under its entry's arguments,
# one count a line, taken while the bundle's first run goes on.
list_tests() {
  while IFS="$(printf '\t')" read -r name limit program arguments; do
    case "$name" in '#'* | '') continue ;; esac
    # The manifest's arguments are tab-separated and hold no blank.
    # shellcheck disable=SC2086
    count=$(cd "$bundle" && wine "$program" $(echo "$arguments" | tr '\t' ' ') --gtest_list_tests </dev/null 2>/dev/null |
      tr -d '\r' | grep -c '^  ' || true)
    printf '%s %s\n' "$name" "$count"
  done <"$bundle/selftest-manifest.txt"
}
list_tests >"$work/listed.txt" &
listing=$!
failed=""
listed=""

# The tests that the programs list, once the listing has ended.
count_listed() {
  [ -z "$listed" ] || return 0
  wait "$listing" || true
  listed=0
  while read -r name count; do
    [ "$count" -gt 0 ] || { echo "selftest: $name lists no test" >&2; failed="$failed listing"; }
    listed=$((listed + count))
  done <"$work/listed.txt"
}

# check_run LABEL [ARGUMENT]: runs vqSelfTest.exe with the argument, checks
# what it wrote and keeps it in $work/LABEL/.
check_run() {
  label="$1"
  shift
  echo "==> [selftest] vqSelfTest.exe $* in $bundle under Wine ($label)"
  status=0
  start=$(date +%s%N)
  (cd "$bundle" && wine vqSelfTest.exe ${VQ_SELFTEST_JOBS:+--jobs "$VQ_SELFTEST_JOBS"} "$@" </dev/null >"$work/output.txt" 2>&1) ||
    status=$?
  wall=$((($(date +%s%N) - start) / 100000000))
  tr -d '\r' <"$work/output.txt"
  echo "==> [selftest] vqSelfTest.exe ended with $status after $((wall / 10)).$((wall % 10)) s (wall time)"
  [ "$status" -eq 0 ] || failed="$failed $label:exit-code"

  results="$bundle/selftest-results.xml"
  report="$bundle/selftest-report.txt"
  [ -f "$results" ] && [ -f "$report" ] || { echo "selftest: no selftest-results.xml or selftest-report.txt" >&2; exit 1; }
  count_listed
  cases=$(grep -c '<testcase ' "$results" || true)
  total=$(sed -n 's/^<testsuites name="vqSelfTest" tests="\([0-9]*\)".*/\1/p' "$results")
  echo "==> [selftest] the programs list $listed tests; selftest-results.xml has $cases test cases (tests=\"$total\")"
  [ "$cases" -eq "$listed" ] && [ "$total" -eq "$listed" ] || failed="$failed $label:test-count"

  for row in $not_enforced; do
    if ! tr -d '\r' <"$report" | grep -q "^  windows_facts: WindowsFacts\.$row: not enforced by this system: "; then
      echo "selftest: the report does not list WindowsFacts.$row as not enforced by this system" >&2
      failed="$failed $label:rows"
    fi
  done
  echo "==> [selftest] the rows that Wine does not enforce, as the report lists them:"
  tr -d '\r' <"$report" | grep "^  windows_facts: .*: not enforced by this system: " | sed 's/^  windows_facts: /  /' || true
  mkdir -p "$work/$label"
  mv "$results" "$report" "$work/output.txt" "$work/$label/"
}

for run in $runs; do
  case "$run" in
    nested-jobs) check_run nested-jobs ;;
    no-nested-jobs)
      check_run no-nested-jobs --no-nested-jobs
      if ! tr -d '\r' <"$work/no-nested-jobs/selftest-report.txt" | grep -q '^jobs: .*break away (--no-nested-jobs)'; then
        echo "selftest: the run with --no-nested-jobs did not hold the programs as where jobs do not nest" >&2
        failed="$failed no-nested-jobs:jobs-line"
      fi
      ;;
  esac
done

if [ -n "$failed" ]; then
  echo "selftest: FAILED:$failed (the reports: $work/*/selftest-report.txt)" >&2
  exit 1
fi
echo "selftest: the bundle passed under Wine from an empty folder"
