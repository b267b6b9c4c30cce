#!/bin/sh
# Makes the server SDK's ZIP from a Windows build tree (GCC's) in which its
# parts are built: scripts/package.sh builds them (the target vq_sdk) and calls
# this; the SDK's test calls it on the test build.
#
#   sh scripts/package-sdk.sh BUILD_DIR [OUT_DIR]    (default OUT_DIR: BUILD_DIR)
#
# The ZIP, vqServerKit-<version>-mingw-<architecture>.zip in OUT_DIR (i686 from
# the 32-bit build, x86_64 from the 64-bit one), holds one folder of that name:
# include/, lib/ (with the CMake package in lib/cmake/vqServerKit/), source/
# (the kit's sources and their CMake project), toolchain/, bin/ (vqServerCheck.exe,
# 32-bit in both, and vqPipeClient.exe with vq_run.exe to load a server with
# real clients), docs/, error-table/, examples/server/, the
# README (server_kit/sdk/README.md), the notices and licences, and SHA256SUMS.
# It also holds LICENSE, the notices and licences and BUILDINFO (the component
# "common"). It is reproducible and checked as the package is
# (scripts/zip-folder.sh): its sums verify and its pages point at nothing
# outside it.
#
# SOURCE_DATE_EPOCH: the entries' time (as for scripts/package.sh).
# VQ_SIGN_SCRIPT: a program run with the path of each .exe in bin/, to sign it
#   in place before the sums are taken (docs/signing.md).
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
SOURCE_DATE_EPOCH="$(sh scripts/source-date-epoch.sh)"
export SOURCE_DATE_EPOCH
build_dir="$(cd "$1" && pwd)"
out_dir="${2:-$build_dir}"
mkdir -p "$out_dir"
out_dir="$(cd "$out_dir" && pwd)"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build_dir/CMakeCache.txt")"
# i686 or x86_64, as the build's compiler targets (written when it is configured).
architecture="$(cat "$build_dir/sdk-architecture.txt" 2>/dev/null || true)"
if [ -z "$architecture" ]; then
  echo "package-sdk: $build_dir makes no SDK: it must be a MinGW build with GCC (cmake --preset windows or windows-x64)" >&2
  exit 1
fi
name="vqServerKit-$version-mingw-$architecture"
stage="$out_dir/sdk-stage"
zip="$out_dir/$name.zip"

echo "==> [sdk] stage $name"
rm -rf "$stage" "$zip"
for component in sdk common; do
  cmake --install "$build_dir" --prefix "$stage/$name" --component "$component" >/dev/null
done
if [ ! -f "$stage/$name/lib/cmake/vqServerKit/vqServerKitConfig.cmake" ]; then
  echo "package-sdk: $build_dir installs no SDK: it must be a MinGW build with GCC (cmake --preset windows)" >&2
  exit 1
fi
if [ -n "${VQ_SIGN_SCRIPT:-}" ]; then
  for exe in "$stage/$name"/bin/*.exe; do
    echo "==> [sdk] signing bin/$(basename "$exe")"
    "$VQ_SIGN_SCRIPT" "$exe"
  done
fi
sh scripts/zip-folder.sh "$stage/$name" "$zip" "$root"

echo
echo "Server SDK: $zip"
echo "SHA-256: $(sha256sum "$zip" | cut -d' ' -f1)"
