#!/bin/sh
# Checks that the Windows programs build reproducibly: builds every program of
# the package with its map and debug file (the target vq_package), and the
# reference vqLogger.dll that the benchmark loads beside the client, twice,
# once from this checkout and once from a copy of it at another path, each
# into its own build directory (of different lengths), and compares the files
# byte for byte. It also looks for the paths of this machine inside them.
# Then it makes the package, the symbols ZIP and the server SDK from each tree
# with scripts/package.sh, and the Windows self-test bundle with
# scripts/selftest-bundle.sh (each into a build directory of its own), and
# compares the ZIPs. Prints the result; exits 1 when anything differs.
#
#   sh scripts/check-reproducible.sh [work dir]    (default: build/reproducible)
#
# VQ_BUILD_TYPE selects the configuration (default Release, as shipped).
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
work="${1:-$root/build/reproducible}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
build_type="${VQ_BUILD_TYPE:-Release}"

sh scripts/install-deps.sh

# The second source tree: the same files at another path. The build trees
# and the repository itself are left out.
copy="$work/sources-copy"
rm -rf "$copy"
mkdir -p "$copy"
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
# The copy has no git: it names its commit as a `git archive` of this
# checkout would, with this checkout's uncommitted changes marked too.
source_commit="$(cmake -DSOURCE_DIR="$root" -P packaging/source-commit.cmake)"
if [ "$source_commit" != "unknown unknown" ]; then
  echo "$source_commit" >"$copy/packaging/git-archive-commit.txt"
fi

# build SOURCE_DIR BUILD_DIR: configures and builds what the package holds
# and the reference logging library.
build() {
  echo "==> building $1 into $2"
  rm -rf "$2"
  cmake -S "$1" -B "$2" --toolchain "$1/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE="$build_type" -DVQ_BUILD_TESTS=OFF >/dev/null
  cmake --build "$2" -j8 --target vq_package vqLogger >/dev/null
}
first="$work/a"
second="$work/second-build-with-a-longer-path"
build "$root" "$first"
build "$copy" "$second"

# Each program of the package with its map and its debug file, and the
# logging library, as paths inside a build tree.
files="bin/vqLogger.dll"
while IFS= read -r program; do
  files="$files bin/$program bin/$program.map symbols/$program.debug"
done <"$first/package-programs.txt"

status=0
echo
for file in $files; do
  a="$first/$file"
  b="$second/$file"
  if cmp -s "$a" "$b"; then
    echo "identical  $file  $(sha256sum "$a" | cut -d' ' -f1)"
  else
    echo "DIFFERENT  $file: $(cmp "$a" "$b" 2>&1 | head -n 1)"
    status=1
  fi
  for path in "$root" "$copy" "$first" "$second"; do
    if grep -q -a -F "$path" "$a" "$b"; then
      echo "PATH       $file contains $path"
      status=1
    fi
  done
done

# The ZIPs from each tree, with one entry time for both.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(echo "$source_commit" | cut -d' ' -f2)"
  [ "$SOURCE_DATE_EPOCH" != unknown ] || SOURCE_DATE_EPOCH="$(date +%s)"
fi
export SOURCE_DATE_EPOCH
echo
echo "==> packaging both trees"
sh "$root/scripts/package.sh" "$work/package-a" >"$work/package-a.log" 2>&1 ||
  { echo "package.sh failed for $root: see $work/package-a.log" >&2; exit 1; }
sh "$copy/scripts/package.sh" "$work/package-from-the-copy-with-a-longer-path" >"$work/package-b.log" 2>&1 ||
  { echo "package.sh failed for $copy: see $work/package-b.log" >&2; exit 1; }
# compare_zips A B: the two ZIPs byte for byte.
compare_zips() {
  if cmp -s "$1" "$2"; then
    echo "identical  $(basename "$1")  $(sha256sum "$1" | cut -d' ' -f1)"
  else
    echo "DIFFERENT  $(basename "$1"): $(cmp "$1" "$2" 2>&1 | head -n 1)"
    status=1
  fi
}
# Each ZIP: the package, the symbols and the server SDK.
for zip_a in "$work"/package-a/*.zip; do
  compare_zips "$zip_a" "$work/package-from-the-copy-with-a-longer-path/$(basename "$zip_a")"
done

echo
echo "==> the self-test bundle of both trees"
sh "$root/scripts/selftest-bundle.sh" "$work/selftest-build-a" "$work/selftest-a" >"$work/selftest-a.log" 2>&1 ||
  { echo "selftest-bundle.sh failed for $root: see $work/selftest-a.log" >&2; exit 1; }
sh "$copy/scripts/selftest-bundle.sh" "$work/selftest-build-from-the-copy-with-a-longer-path" \
  "$work/selftest-b" >"$work/selftest-b.log" 2>&1 ||
  { echo "selftest-bundle.sh failed for $copy: see $work/selftest-b.log" >&2; exit 1; }
compare_zips "$(ls "$work"/selftest-a/*.zip)" "$(ls "$work"/selftest-b/*.zip)"

if [ "$status" -eq 0 ]; then
  echo "Reproducible: both builds ($build_type) gave byte-identical files, free of build paths, and the same" \
    "ZIPs: the package, the symbols, the server SDK and the self-test bundle."
else
  echo "NOT reproducible ($build_type): see above." >&2
fi
exit "$status"
