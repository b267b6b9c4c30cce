#!/bin/sh
# Zips a staged folder so that the same files give the same ZIP, as the
# package and the self-test bundle are zipped:
#
#   sh scripts/zip-reproducibly.sh STAGE NAME ZIP
#
# Writes STAGE/NAME/SHA256SUMS (the sums of every other file, by path in
# byte order) and checks it, then zips STAGE/NAME into ZIP with every entry
# at the same time, with owner-free attributes (zip -X) and in a fixed order.
#
# SOURCE_DATE_EPOCH: the entries' time (default: the last commit's time; in
#   a source tree without git, the newest source file's time).
set -eu
stage="$1"
name="$2"
zip="$3"
root="$(cd "$(dirname "$0")/.." && pwd)"
top="$stage/$name"

# The sums of every file but the sums themselves (which the redirection has
# already created).
(cd "$top" && find . -type f ! -path ./SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | while IFS= read -r file; do
  sha256sum -- "$file"
done >SHA256SUMS)
(cd "$top" && sha256sum -c --quiet SHA256SUMS) || { echo "$name: SHA256SUMS does not check" >&2; exit 1; }

# What could differ between two builds of the same sources: times, the
# permission bits that the umask gave, owners (zip -X leaves them out) and the
# order in which the file system lists the entries.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct)"
  else
    SOURCE_DATE_EPOCH="$(find "$root" \( -path "$root/build" -o -path "$root/.git" \) -prune -o -type f \
      -printf '%T@\n' | sort -n | tail -n 1 | cut -d. -f1)"
  fi
fi
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$zip"
(cd "$stage" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q -@ "$zip")
