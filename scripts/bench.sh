#!/bin/sh
# Builds and runs every benchmark and prints the figures; nothing is asserted
# on time. Natively: the portable core under Google Benchmark. Under Wine: the
# real programs, timed by a Windows-side driver with a wineserver of its own.
#
#   sh scripts/bench.sh [--runs N] [--cold-runs N] [--kill-runs N] [--kill-pairs N] [--memory-runs N]
#                        [--server-calls N] [--check-runs N]
#
# The options go to the Windows-side driver (defaults 200, 7, 15, as many as --runs, 5, 2000, 10). The builds
# live in build/bench-native and build/bench-windows, the Wine prefix in
# build/bench-windows/wineprefix. The whole run takes a minute or two.
set -eu
cd "$(dirname "$0")/.."
root="$PWD"

sh scripts/install-deps.sh

if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
  echo "Installing: libbenchmark-dev"
  if [ "$(id -u)" -eq 0 ]; then
    as_root=""
  elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
  else
    echo "Missing package: libbenchmark-dev. Run this script as root, or install sudo." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  $as_root apt-get update
  $as_root apt-get install -y --no-install-recommends libbenchmark-dev
fi

native="$root/build/bench-native"
windows="$root/build/bench-windows"

# Configure quietly, but show everything when it fails.
configure() {
  dir="$1"
  shift
  mkdir -p "$dir"
  if ! cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVQ_BENCH=ON -DVQ_BUILD_TESTS=OFF "$@" \
    >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log" >&2
    exit 1
  fi
}

echo "==> building the native benchmarks ($native)"
configure "$native"
cmake --build "$native" -j8 --target vq_core_bench vq_bench_stats_tests

echo "==> building the Windows programs and the benchmark driver ($windows)"
if [ -f "$windows/CMakeCache.txt" ]; then
  configure "$windows"
else
  configure "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
fi
cmake --build "$windows" -j8 --target vq_bench_driver

echo "==> checking the figures' arithmetic"
"$native/bench/vq_bench_stats_tests" --gtest_brief=1

echo
echo "==> the core, natively (Google Benchmark; medians of 3 repetitions)"
"$native/bench/vq_core_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 | grep -v -e '_mean ' -e '_stddev ' -e '_cv '

# A wineserver of this run's own, started detached from every descriptor and
# stopped at the end, whatever happens.
export WINEPREFIX="$windows/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'sh "$root/scripts/wine-session.sh" stop >/dev/null 2>&1 || true' EXIT
sh scripts/wine-session.sh start

echo
echo "==> the programs under Wine ($(wine --version))"
# Wine ends a console program's lines with CR LF. The driver's own exit code
# is kept in a file, since a pipe gives only its last command's.
rc_file="$windows/driver-exit-code"
rm -f "$rc_file"
{
  status=0
  wine "$windows/bin/vq_bench_driver.exe" "$@" </dev/null || status=$?
  echo "$status" >"$rc_file"
} | tr -d '\r'
status=$(cat "$rc_file" 2>/dev/null || echo 1)
if [ "$status" -ne 0 ]; then
  echo "Some benchmarks could not run; see above." >&2
fi
exit "$status"
