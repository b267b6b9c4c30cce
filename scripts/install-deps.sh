#!/bin/sh
# Installs what building and testing need and is not there yet: CMake, the
# native compiler, GoogleTest, the MinGW-w64 cross compilers (i686 for the
# programs, x86_64 for the 64-bit server kit and reference server), Wine with
# its 32-bit and 64-bit halves (each build's tests make their prefix 32-bit or
# 64-bit as the build asks), clang with its libFuzzer runtime, clang-format
# and clang-tidy for the fuzz
# targets and the static checks, LLVM's resource compiler (llvm-windres, in
# the llvm package) for the Windows build with clang, zip for the package,
# and osslsigncode with openssl for the signing test.
#
#   sh scripts/install-deps.sh [package | selftest]
#
# With "package", only what scripts/package.sh needs: CMake, the native
# compiler (for the error table's generator), the cross compiler and zip;
# with "selftest", what scripts/selftest-bundle.sh needs: the same and
# GoogleTest's sources.
set -eu

packages="cmake g++ make g++-mingw-w64-i686 g++-mingw-w64-x86-64 zip unzip"
if [ "${1:-}" = selftest ]; then
  packages="$packages googletest"
elif [ "${1:-}" != package ]; then
  packages="$packages libgtest-dev googletest wine wine32:i386 wine64
  clang libclang-rt-14-dev clang-format clang-tidy llvm osslsigncode openssl"
fi

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  echo "All the dependencies are installed."
  exit 0
fi

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "Missing packages:$missing. Run this script as root, or install sudo." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
case "$missing" in
  *:i386*) $as_root dpkg --add-architecture i386 ;;
esac
$as_root apt-get update
# shellcheck disable=SC2086
$as_root apt-get install -y --no-install-recommends $missing
echo "Dependencies installed."
