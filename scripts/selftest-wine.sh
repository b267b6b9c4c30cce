#!/bin/sh
# Runs the self-test bundle under Wine as an integrator runs it on Windows:
# unpacks the ZIP into an empty folder and starts vqSelfTest.exe there.
# Checks that it ends with 0, that its JUnit file has a test case for every
# test of the programs (as many as the programs list under their manifest's
# filters) and no more, and that its report lists, as "not enforced by this
# system", the rows of windows_facts that Wine does not enforce. Exits 1
# when any of it fails.
#
#   sh scripts/selftest-wine.sh ZIP [work dir]    (default: build/selftest/run)
#
# WINEPREFIX: the Wine prefix (default: build/selftest/wineprefix, made on
#   first use). VQ_SELFTEST_JOBS: test programs at a time (default 4).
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

rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
(cd "$work" && unzip -q "$zip")
bundle="$(find "$work" -mindepth 1 -maxdepth 1 -type d)"
(cd "$bundle" && sha256sum -c --quiet SHA256SUMS) || { echo "selftest: the bundle's SHA256SUMS do not check" >&2; exit 1; }

sh scripts/wine-session.sh start >/dev/null
trap 'sh "$root/scripts/wine-session.sh" stop >/dev/null 2>&1 || true' EXIT

echo "==> [selftest] vqSelfTest.exe in $bundle under Wine"
status=0
start=$(date +%s)
(cd "$bundle" && wine vqSelfTest.exe --jobs "${VQ_SELFTEST_JOBS:-4}" </dev/null >"$work/output.txt" 2>&1) || status=$?
tr -d '\r' <"$work/output.txt"
echo "==> [selftest] vqSelfTest.exe ended with $status after $(($(date +%s) - start)) s"
failed=""
[ "$status" -eq 0 ] || failed="$failed exit-code"

results="$bundle/selftest-results.xml"
report="$bundle/selftest-report.txt"
[ -f "$results" ] && [ -f "$report" ] || { echo "selftest: no selftest-results.xml or selftest-report.txt" >&2; exit 1; }

# Every test of every program: what each lists under its entry's arguments.
listed=0
while IFS="$(printf '\t')" read -r name limit program arguments; do
  case "$name" in '#'* | '') continue ;; esac
  # The manifest's arguments are tab-separated and hold no blank.
  # shellcheck disable=SC2086
  count=$(cd "$bundle" && wine "$program" $(echo "$arguments" | tr '\t' ' ') --gtest_list_tests </dev/null 2>/dev/null |
    tr -d '\r' | grep -c '^  ' || true)
  [ "$count" -gt 0 ] || { echo "selftest: $name lists no test" >&2; failed="$failed listing"; }
  listed=$((listed + count))
done <"$bundle/selftest-manifest.txt"
cases=$(grep -c '<testcase ' "$results" || true)
total=$(sed -n 's/^<testsuites name="vqSelfTest" tests="\([0-9]*\)".*/\1/p' "$results")
echo "==> [selftest] the programs list $listed tests; selftest-results.xml has $cases test cases (tests=\"$total\")"
[ "$cases" -eq "$listed" ] && [ "$total" -eq "$listed" ] || failed="$failed test-count"

for row in $not_enforced; do
  if ! tr -d '\r' <"$report" | grep -q "^  windows_facts: WindowsFacts\.$row: not enforced by this system: "; then
    echo "selftest: the report does not list WindowsFacts.$row as not enforced by this system" >&2
    failed="$failed rows"
  fi
done
echo "==> [selftest] the rows that Wine does not enforce, as the report lists them:"
tr -d '\r' <"$report" | grep "^  windows_facts: .*: not enforced by this system: " | sed 's/^  windows_facts: /  /' || true

if [ -n "$failed" ]; then
  echo "selftest: FAILED:$failed (the report: $report)" >&2
  exit 1
fi
echo "selftest: the bundle passed under Wine from an empty folder"
