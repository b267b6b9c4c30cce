#!/bin/sh
# Zips one staged folder reproducibly, as every ZIP of the project is made:
#
#   sh scripts/zip-folder.sh TOP ZIP [SOURCE_DIR]
#
# TOP is the folder that becomes the ZIP's one top folder (its name is the
# ZIP's name without .zip). The script writes TOP/SHA256SUMS (the SHA-256 of
# every other file, by path in byte order), gives every entry the time
# SOURCE_DATE_EPOCH (which must be set), fixed permissions, no owner and a
# fixed place in the order, and zips it into ZIP. Then it unpacks the ZIP into
# an empty folder and checks it there, as a stranger would get it: the sums
# verify, and the pages point at nothing outside the ZIP
# (scripts/check-links.sh, with SOURCE_DIR, default this checkout, as the
# sources whose folders the pages must not name). Exits 1 when a check fails.
#
# A ZIP that should carry the licence and the build record installs the
# component "common" into TOP first (packaging/CMakeLists.txt).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$1" && pwd)"
zip="$2"
source_dir="${3:-$here/..}"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  echo "zip-folder: SOURCE_DATE_EPOCH must be set: the time of every entry" >&2
  exit 1
fi
name="$(basename "$top")"
stage="$(dirname "$top")"
case "$zip" in
  /*) ;;
  *) zip="$PWD/$zip" ;;
esac

# The sums of every file but the sums themselves (which the redirection has
# already created).
(cd "$top" && find . -type f ! -path ./SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | while IFS= read -r file; do
  sha256sum -- "$file"
done >SHA256SUMS)

# What could differ between two builds of the same sources: times, the
# permission bits that the umask gave, owners (zip -X leaves them out) and the
# order in which the file system lists the entries.
find "$top" -type d -exec chmod 755 {} +
find "$top" -type f -exec chmod 644 {} +
find "$top" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$zip"
(cd "$stage" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q -@ "$zip")

# The ZIP as it is received.
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
if [ "$(ls -A "$unpacked")" != "$name" ]; then
  echo "zip-folder: $zip does not hold exactly one top folder $name" >&2
  exit 1
fi
(cd "$unpacked/$name" && sha256sum -c --quiet SHA256SUMS) || {
  echo "zip-folder: SHA256SUMS does not check in $zip" >&2
  exit 1
}
sh "$here/check-links.sh" "$unpacked/$name" "$source_dir"
