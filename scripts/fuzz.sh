#!/bin/sh
# Builds the libFuzzer targets of the portable core (the fuzz preset) and runs
# them side by side, each for a bounded time on a fresh copy of its seed corpus:
#   sh scripts/fuzz.sh [seconds-per-target]      (default 20)
# Skips, successfully, where clang++ or its libFuzzer runtime is missing. Exits
# non-zero when a target finds an input that breaks one of its properties (the
# input is kept under <build>/fuzz-runs/<target>/artifacts/) or does not build.
# VQ_FUZZ_BUILD_DIR=dir builds in dir instead of the preset's build/fuzz.
set -eu
cd "$(dirname "$0")/.."

seconds="${1:-20}"
case "$seconds" in
  '' | *[!0-9]*)
    echo "usage: sh scripts/fuzz.sh [seconds-per-target]" >&2
    exit 2
    ;;
esac
targets="command_line numbers program_image request vq_string"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: skipped: clang++ is not installed (Debian: apt-get install clang)"
  exit 0
fi
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$probe_dir/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" \
    >"$probe_dir/log" 2>&1 || ! "$probe_dir/probe" -runs=1 >>"$probe_dir/log" 2>&1; then
  echo "fuzz: skipped: clang++ cannot build or run a libFuzzer program here" \
    "(Debian: apt-get install libclang-rt-14-dev); it said:"
  sed 's/^/  /' "$probe_dir/log" | tail -5
  exit 0
fi

build_dir="${VQ_FUZZ_BUILD_DIR:-build/fuzz}"
echo "==> [fuzz] configure and build in $build_dir"
if [ -n "${VQ_FUZZ_BUILD_DIR:-}" ]; then
  cmake --preset fuzz -B "$build_dir" >/dev/null
  cmake --build "$build_dir" -j8
else
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
fi

run_dir="$build_dir/fuzz-runs"
rm -rf "$run_dir"
# The targets side by side, each on a processor of its own: the run takes the
# seconds of one target, not of all of them.
echo "==> [fuzz] $targets: each for $seconds s, side by side"
pids=""
for target in $targets; do
  work="$run_dir/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp tests/fuzz/corpus/"$target"/* "$work/corpus/"
  # -timeout: an input that takes this long counts as a hang, which is a fault.
  (
    if "$build_dir/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1; then
      echo 0 >"$work/status"
    else
      echo 1 >"$work/status"
    fi
  ) &
  pids="$pids $!"
done
# shellcheck disable=SC2086
wait $pids

status=0
for target in $targets; do
  work="$run_dir/$target"
  if [ "$(cat "$work/status" 2>/dev/null)" = 0 ]; then
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
    echo "fuzz: $target: passed, ${executions:-?} executions"
    grep -E '^#[0-9]+' "$work/log" | tail -n 1 | sed 's/^/  /'
  else
    status=1
    echo "fuzz: $target: FAILED; the input is in $work/artifacts/, the log in $work/log:" >&2
    grep -E '^#[0-9]+' "$work/log" | tail -n 1 | sed 's/^/  /' >&2
    grep -v -E '^(#[0-9]+|INFO:)' "$work/log" | tail -n 40 >&2
  fi
done

if [ "$status" -ne 0 ]; then
  echo "fuzz: a target found an input that breaks its properties; see above." >&2
else
  echo "fuzz: every target passed."
fi
exit "$status"
