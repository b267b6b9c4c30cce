#!/bin/sh
# Builds what goes into the package and the symbols ZIP beside it, and
# nothing else (no tests, so no GoogleTest, clang or clang-tidy), and zips
# both reproducibly:
#
#   sh scripts/package.sh [build dir]    (default: build/package)
#
# In the build dir:
# - <product>-<version>-win32.zip, one folder of that name: bin/ (the
#   programs, vqServerCheck.exe and vq_run.exe), docs/ (the integrator's pages
#   only), examples/, error-table/, README.md, CHANGELOG.md, LICENSE, the
#   notices and licences, BUILDINFO and SHA256SUMS;
# - <product>-<version>-win32-symbols.zip: bin/<program>.exe.map and
#   bin/<program>.exe.debug of every program of the package, its README.md,
#   LICENSE, the notices and licences, the same BUILDINFO and SHA256SUMS.
# Every entry has the same fixed time, owner-free attributes and a fixed
# place in the order, so the same sources give the same ZIPs
# (scripts/zip-folder.sh); each ZIP is unpacked again and checked: its sums,
# and that its pages point at nothing outside it.
#
# SOURCE_DATE_EPOCH: the entries' time (default: the time of the commit the
#   sources are of, from git or a `git archive`; in a source tree with
#   neither, the newest source file's time).
# VQ_SIGN_SCRIPT: a program run with the path of each .exe, to sign it in
#   place before the sums are taken (docs/signing.md). Signing leaves the
#   code as it is, so the symbols hold for the signed programs too.
#
# Then it makes the server SDK's ZIPs beside them, vqServerKit-<version>-mingw-i686.zip
# and, from a 64-bit build in <build dir>-x64, vqServerKit-<version>-mingw-x86_64.zip
# (scripts/package-sdk.sh), the same way and with the same entry time. Both
# hold a 32-bit vqServerCheck.exe (the 64-bit build makes one of its own).
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
build_dir="${1:-$root/build/package}"

sh scripts/install-deps.sh package

# Before the build, which writes the time into BUILDINFO where no commit is known.
SOURCE_DATE_EPOCH="$(sh scripts/source-date-epoch.sh)"
export SOURCE_DATE_EPOCH

echo "==> [package] configure and build into $build_dir"
cmake --preset windows -B "$build_dir" -DVQ_BUILD_TESTS=OFF >/dev/null
build_dir="$(cd "$build_dir" && pwd)"
cmake --build "$build_dir" -j8 --target vq_package

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
name="$(cache_value VQ_PRODUCT_NAME)-$(cache_value CMAKE_PROJECT_VERSION)-win32"
stage="$build_dir/package-stage"
top="$stage/$name"
symbols_top="$stage/$name-symbols"

echo "==> [package] stage $name and $name-symbols"
rm -rf "$stage"
for component in programs docs common; do
  cmake --install "$build_dir" --prefix "$top" --component "$component" >/dev/null
done
for component in symbols common; do
  cmake --install "$build_dir" --prefix "$symbols_top" --component "$component" >/dev/null
done

if [ -n "${VQ_SIGN_SCRIPT:-}" ]; then
  for exe in "$top"/bin/*.exe; do
    echo "==> [package] signing ${exe#"$top"/}"
    "$VQ_SIGN_SCRIPT" "$exe"
  done
fi

for folder in "$top" "$symbols_top"; do
  echo "==> [package] zip and check $(basename "$folder").zip"
  sh scripts/zip-folder.sh "$folder" "$build_dir/$(basename "$folder").zip" "$root"
done

echo
for zip in "$build_dir/$name.zip" "$build_dir/$name-symbols.zip"; do
  echo "ZIP:     $zip"
  echo "SHA-256: $(sha256sum "$zip" | cut -d' ' -f1)"
done
unzip -l "$build_dir/$name.zip"
unzip -l "$build_dir/$name-symbols.zip"

# --- The server SDK ----------------------------------------------------------
# The kit's headers and libraries with a CMake package, vqServerCheck.exe, the
# contract and an example server (server_kit/sdk/), in a ZIP of its own.
echo
cmake --build "$build_dir" -j8 --target vq_sdk
sh scripts/package-sdk.sh "$build_dir"

echo
echo "==> [package] the 64-bit server SDK: configure and build into $build_dir-x64"
cmake --preset windows-x64 -B "$build_dir-x64" -DVQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir-x64" -j8 --target vq_sdk
sh scripts/package-sdk.sh "$build_dir-x64" "$build_dir"
