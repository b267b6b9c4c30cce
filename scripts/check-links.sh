#!/bin/sh
# Checks that every relative link of the Markdown pages under a folder leads
# to a file or folder inside that folder; exits 1, naming them, when not.
#
#   sh scripts/check-links.sh DIR
#
# Links with a scheme (https:, mailto:) and links to a place in the same
# page (#...) are not followed; of the others the part before # is.
set -eu
dir="$(cd "$1" && pwd)"
broken="$(mktemp)"
trap 'rm -f "$broken"' EXIT
find "$dir" -type f -name '*.md' | LC_ALL=C sort | while IFS= read -r page; do
  # Every ](target) of the page, one per line.
  grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//' | while IFS= read -r target; do
    case "$target" in
      '' | \#* | *:*) continue ;;
    esac
    path="$(dirname "$page")/${target%%#*}"
    resolved="$(realpath -m "$path")"
    case "$resolved" in
      "$dir" | "$dir"/*) [ -e "$resolved" ] && continue ;;
    esac
    echo "  ${page#"$dir"/}: $target" >>"$broken"
  done
done
if [ -s "$broken" ]; then
  echo "check-links: these links lead to nothing inside $dir:" >&2
  cat "$broken" >&2
  exit 1
fi
echo "check-links: every link of the pages in $dir leads inside it"
