#!/bin/sh
# Builds everything and runs every test: the native unit suite, the same suite
# under the sanitizers, the Windows build's tests under Wine, built once with
# GCC and once with clang (each in its own build folder and Wine prefix), the
# same GCC build's tests once more in a 64-bit prefix (windows-wow64: the
# programs under WoW64, with the 64-bit reference server), the 64-bit server
# kit's build (windows-x64) and its tests in a 64-bit prefix, the
# GCC build's test programs as the Windows self-test bundle run from an empty
# folder (scripts/selftest-bundle.sh, scripts/selftest-wine.sh), the static
# checks (scripts/lint.sh), and each fuzz target for a bounded time
# (VQ_FUZZ_SECONDS per target, default 20).
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh

status=0
for preset in native native-sanitize windows windows-clang windows-x64 windows-wow64; do
  echo "==> [$preset] configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "==> [$preset] test"
  if ! ctest --preset "$preset"; then
    echo "==> [$preset] FAILED" >&2
    status=1
  fi
done

# The Windows build's test programs once more, as the self-test bundle that
# integrators run on Windows: zipped, unpacked into an empty folder and run
# by vqSelfTest.exe under Wine, in the Wine prefix of the windows preset and
# in the 64-bit one of the windows-wow64 preset.
echo "==> [selftest] the self-test bundle, unpacked and run under Wine"
if ! sh scripts/selftest-bundle.sh build/windows build/selftest ||
  ! WINEPREFIX="$PWD/build/windows/wineprefix" sh scripts/selftest-wine.sh \
    "$(ls -t build/selftest/vq-selftest-*.zip | head -n 1)" build/selftest/run ||
  ! WINEPREFIX="$PWD/build/windows-wow64/wineprefix" WINEARCH=win64 sh scripts/selftest-wine.sh \
    "$(ls -t build/selftest/vq-selftest-*.zip | head -n 1)" build/selftest/run-wow64; then
  echo "==> [selftest] FAILED" >&2
  status=1
fi

echo "==> [lint] static checks"
if ! sh scripts/lint.sh; then
  echo "==> [lint] FAILED" >&2
  status=1
fi

echo "==> [fuzz] bounded run"
if ! sh scripts/fuzz.sh "${VQ_FUZZ_SECONDS:-20}"; then
  echo "==> [fuzz] FAILED" >&2
  status=1
fi

# No wineserver may outlive the run, even after a failure.
for prefix in build/windows/wineprefix build/windows-clang/wineprefix build/windows-x64/wineprefix \
  build/windows-wow64/wineprefix; do
  WINEPREFIX="$PWD/$prefix" sh scripts/wine-session.sh stop >/dev/null 2>&1 || true
done

if [ "$status" -ne 0 ]; then
  echo "Some tests failed; see the output above." >&2
else
  echo "All tests passed."
fi
exit "$status"
