#!/bin/sh
# The pages as the package holds them point at nothing outside it: installs
# what the package holds from a build tree into an empty folder and checks
# every link and path of its pages (scripts/check-links.sh), as
# scripts/package.sh does with the ZIP itself.
#
#   sh tests/packaging/check-installed-pages.sh BUILD_DIR WORK_DIR
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
for component in programs docs common; do
  cmake --install "$build_dir" --prefix "$work/package" --component "$component" >/dev/null
done
sh "$root/scripts/check-links.sh" "$work/package" "$root"
