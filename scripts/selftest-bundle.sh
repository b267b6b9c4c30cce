#!/bin/sh
# Builds the Windows self-test bundle and zips it reproducibly, as
# scripts/package.sh zips the package:
#
#   sh scripts/selftest-bundle.sh [build dir [output dir]]
#       (defaults: build/selftest/build and build/selftest)
#
# The ZIP, vq-selftest-<version>.zip in the output dir, holds one folder of
# that name: vqSelfTest.exe, its selftest-manifest.txt, the Windows test
# programs and every program, library and file that they use (the lists
# that the build writes from the Wine tests: selftest/SelfTestBundle.cmake),
# docs/windows-selftest.md, the notices of the third-party code in the
# programs, LICENSE, BUILDINFO and SHA256SUMS. Every entry has the same fixed
# time, owner-free attributes and a fixed place in the order, so the same
# sources give the same ZIP (scripts/zip-folder.sh, which also unpacks it and
# checks its sums and pages). The script fails when a
# file of the bundle holds a path of this checkout or of the build tree: the
# programs must find what they need beside themselves.
#
# A build dir that the windows preset made already (build/windows) is used
# as it is, with only what the bundle lacks built in it.
# SOURCE_DATE_EPOCH: the entries' time, as for scripts/package.sh.
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
build_dir="${1:-$root/build/selftest/build}"
out_dir="${2:-$root/build/selftest}"

sh scripts/install-deps.sh selftest
SOURCE_DATE_EPOCH="$(sh scripts/source-date-epoch.sh)"
export SOURCE_DATE_EPOCH

echo "==> [selftest] configure and build into $build_dir"
cmake --preset windows -B "$build_dir" -DVQ_BUILD_TESTS=ON >/dev/null
build_dir="$(cd "$build_dir" && pwd)"
cmake --build "$build_dir" -j8 --target vq_selftest_bundle vq_buildinfo

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
name="vq-selftest-$(cache_value CMAKE_PROJECT_VERSION)"
mkdir -p "$out_dir"
out_dir="$(cd "$out_dir" && pwd)"
stage="$out_dir/stage"
top="$stage/$name"
zip="$out_dir/$name.zip"

echo "==> [selftest] stage $name"
rm -rf "$stage" "$zip"
mkdir -p "$top/docs"
while IFS= read -r file; do
  [ -f "$file" ] || { echo "selftest: $file, which the bundle needs, was not built" >&2; exit 1; }
  cp "$file" "$top/"
done <"$build_dir/selftest/selftest-files.txt"
cp "$build_dir/selftest/selftest-manifest.txt" "$top/"
cp docs/windows-selftest.md "$top/docs/"
cp packaging/selftest/NOTICES.md "$top/SELFTEST-NOTICES.md"
# LICENSE, the run-time's notices and licences, BUILDINFO: as in every ZIP.
cmake --install "$build_dir" --prefix "$top" --component common >/dev/null

# Every program of the manifest is in the bundle, and no file names a path
# of this machine's checkout or build.
cut -f 3 "$top/selftest-manifest.txt" | grep -v '^#' | sort -u | while IFS= read -r program; do
  [ -f "$top/$program" ] || { echo "selftest: the manifest names $program, which is not in the bundle" >&2; exit 1; }
done
for path in "$root" "$build_dir"; do
  if grep -r -l -a -F "$path" "$top" >"$out_dir/paths.txt"; then
    echo "selftest: these files of the bundle hold the path $path; a test program must find what it needs" \
      "beside itself:" >&2
    sed 's/^/  /' "$out_dir/paths.txt" >&2
    exit 1
  fi
done
rm -f "$out_dir/paths.txt"

sh scripts/zip-folder.sh "$top" "$zip" "$root"

echo
echo "Self-test bundle: $zip ($(find "$top" -type f | wc -l) files)"
echo "SHA-256: $(sha256sum "$zip" | cut -d' ' -f1)"
