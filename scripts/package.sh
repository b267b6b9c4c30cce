#!/bin/sh
# Builds the Windows programs with the windows preset (MinGW-w64 i686) and
# zips what goes onto the target machine: bin/ with vqPipeClient.exe,
# vqKillPID.exe and the server checker vqServerCheck.exe (the folder where the product's vqPipeServer.exe and
# vqLogger.dll belong beside them) and doc/ with the README and docs/.
# Prints the ZIP's path and lists its contents.
#
#   sh scripts/package.sh [build dir]    (default: build/windows)
set -eu
cd "$(dirname "$0")/.."
build_dir="${1:-$PWD/build/windows}"

sh scripts/install-deps.sh
# CPack would otherwise build every target, the tests under Wine included,
# before it installs.
cmake --preset windows -B "$build_dir" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
build_dir="$(cd "$build_dir" && pwd)"
# Only the packaged programs: the tests are not needed for the ZIP.
cmake --build "$build_dir" -j8 --target vqPipeClient vqKillPID vqServerCheck
(cd "$build_dir" && cpack --config CPackConfig.cmake) >/dev/null

zip="$(ls -t "$build_dir"/package/*.zip | head -n 1)"
echo
echo "Package: $zip"
if command -v unzip >/dev/null 2>&1; then
  unzip -l "$zip"
else
  cmake -E tar tvf "$zip"
fi
