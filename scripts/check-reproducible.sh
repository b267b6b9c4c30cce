#!/bin/sh
# Checks that the Windows programs build reproducibly: builds vqPipeClient.exe
# and vqKillPID.exe, and the reference vqLogger.dll that the benchmark loads
# beside the client, twice, once from this checkout and once from a copy of it
# at another path, each into its own build directory (of different lengths),
# and compares the files byte for byte. It also looks for the paths of
# this machine inside them. Then it makes the package from each tree with
# scripts/package.sh, and the Windows self-test bundle with
# scripts/selftest-bundle.sh (each into a build directory of its own), and
# compares the two ZIPs of each. Prints the result; exits 1 when anything
# differs.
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
programs="vqPipeClient.exe vqKillPID.exe vqLogger.dll"

sh scripts/install-deps.sh

# The second source tree: the same files at another path. The build trees
# and the repository itself are left out.
copy="$work/sources-copy"
rm -rf "$copy"
mkdir -p "$copy"
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -

# build SOURCE_DIR BUILD_DIR: configures and builds those three files only.
build() {
  echo "==> building $1 into $2"
  rm -rf "$2"
  cmake -S "$1" -B "$2" --toolchain "$1/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE="$build_type" -DVQ_BUILD_TESTS=OFF >/dev/null
  cmake --build "$2" -j8 --target vqPipeClient vqKillPID vqLogger >/dev/null
}
first="$work/a"
second="$work/second-build-with-a-longer-path"
build "$root" "$first"
build "$copy" "$second"

status=0
echo
for exe in $programs; do
  a="$first/bin/$exe"
  b="$second/bin/$exe"
  if cmp -s "$a" "$b"; then
    echo "identical  $exe  $(sha256sum "$a" | cut -d' ' -f1)"
  else
    echo "DIFFERENT  $exe: $(cmp "$a" "$b" 2>&1 | head -n 1)"
    status=1
  fi
  for path in "$root" "$copy" "$first" "$second"; do
    if grep -q -a -F "$path" "$a" "$b"; then
      echo "PATH       $exe contains $path"
      status=1
    fi
  done
done

# The package from each tree: one entry time for both, since the copy has no
# git to take the last commit's time from.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct)"
fi
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(date +%s)}"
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
compare_zips "$(ls "$work"/package-a/*.zip)" "$(ls "$work"/package-from-the-copy-with-a-longer-path/*.zip)"

echo
echo "==> the self-test bundle of both trees"
sh "$root/scripts/selftest-bundle.sh" "$work/selftest-build-a" "$work/selftest-a" >"$work/selftest-a.log" 2>&1 ||
  { echo "selftest-bundle.sh failed for $root: see $work/selftest-a.log" >&2; exit 1; }
sh "$copy/scripts/selftest-bundle.sh" "$work/selftest-build-from-the-copy-with-a-longer-path" \
  "$work/selftest-b" >"$work/selftest-b.log" 2>&1 ||
  { echo "selftest-bundle.sh failed for $copy: see $work/selftest-b.log" >&2; exit 1; }
compare_zips "$(ls "$work"/selftest-a/*.zip)" "$(ls "$work"/selftest-b/*.zip)"

if [ "$status" -eq 0 ]; then
  echo "Reproducible: both builds ($build_type) gave byte-identical files, free of build paths, the same" \
    "package and the same self-test bundle."
else
  echo "NOT reproducible ($build_type): see above." >&2
fi
exit "$status"
