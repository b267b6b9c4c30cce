#!/bin/sh
# Builds what goes into the package, and nothing else (no tests, so no
# GoogleTest, clang or clang-tidy), and zips it reproducibly:
#
#   sh scripts/package.sh [build dir]    (default: build/package)
#
# The ZIP, <product>-<version>-win32.zip in the build dir, holds one folder of
# that name: bin/ (the programs, vqServerCheck.exe and vq_run.exe), docs/ (the integrator's pages
# only), examples/, error-table/, README.md, CHANGELOG.md, the notices and
# SHA256SUMS. Every entry has the same fixed time, owner-free attributes and
# a fixed place in the order, so the same sources give the same ZIP; the
# script checks that every link of the pages leads to a file in the package.
#
# SOURCE_DATE_EPOCH: the entries' time (default: the last commit's time; in a
#   source tree without git, the newest source file's time).
# VQ_SIGN_SCRIPT: a program run with the path of each .exe, to sign it in
#   place before the sums are taken (docs/signing.md).
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
build_dir="${1:-$root/build/package}"

sh scripts/install-deps.sh package

echo "==> [package] configure and build into $build_dir"
cmake --preset windows -B "$build_dir" -DVQ_BUILD_TESTS=OFF >/dev/null
build_dir="$(cd "$build_dir" && pwd)"
cmake --build "$build_dir" -j8 --target vq_package

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
name="$(cache_value VQ_PRODUCT_NAME)-$(cache_value CMAKE_PROJECT_VERSION)-win32"
stage="$build_dir/package-stage"
top="$stage/$name"
zip="$build_dir/$name.zip"

echo "==> [package] stage $name"
rm -rf "$stage" "$zip"
for component in programs docs; do
  cmake --install "$build_dir" --prefix "$top" --component "$component" >/dev/null
done

if [ -n "${VQ_SIGN_SCRIPT:-}" ]; then
  for exe in "$top"/bin/*.exe; do
    echo "==> [package] signing ${exe#"$top"/}"
    "$VQ_SIGN_SCRIPT" "$exe"
  done
fi

sh scripts/check-links.sh "$top"

sh scripts/zip-reproducibly.sh "$stage" "$name" "$zip"

echo
echo "Package: $zip"
echo "SHA-256: $(sha256sum "$zip" | cut -d' ' -f1)"
unzip -l "$zip"
