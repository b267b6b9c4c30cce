#!/bin/sh
# Checks that the Markdown pages under a folder (a package, unpacked or
# staged) point at nothing outside it; exits 1, naming each page, line and
# target, when one does.
#
#   sh scripts/check-links.sh DIR [SOURCE_DIR]
#
# Two kinds of pointers are checked:
# - links: every ](target) must lead to a file or folder inside DIR. Links
#   with a scheme (https:, mailto:) and links to a place in the same page
#   (#...) are not followed; of the others the part before # is.
# - paths named in the text, in code or not: a relative path with a slash
#   (build/windows/bin/, scripts/*.sh, tests/..., docs/x.md) and a bare file
#   name of a page or of the build (x.md, x.sh, x.cmake, CMakeLists.txt,
#   CMakePresets.json) must name a file or folder inside DIR, from the page's
#   folder or from DIR itself (a header, *.h, also from DIR's include/, as
#   the compiler finds it); * matches as in the shell, and a trailing ...
#   stands for "something inside". A word with a slash counts as a path
#   when it ends in / or ..., has a file extension, starts with ./ or ../,
#   holds a *, or starts with the name of an entry at the top of DIR or, when
#   given, of SOURCE_DIR (the sources the package is made from). Absolute
#   paths (/usr/..., C:/..., \\server\...), URLs, options (/SESSION_ID:) and
#   words such as and/or are not paths of the package.
set -eu
dir="$(cd "$1" && pwd -P)"
source_dir=""
if [ $# -ge 2 ]; then source_dir="$(cd "$2" && pwd -P)"; fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The names at the top of DIR and SOURCE_DIR, one per line.
entries() {
  if [ -n "$1" ]; then find "$1" -mindepth 1 -maxdepth 1 ! -name '.*' -printf '%f\n'; fi
}
{ entries "$dir"; entries "$source_dir"; } | LC_ALL=C sort -u >"$work/tops"

# pointers PAGE: "line<TAB>kind<TAB>target" for every link and path of the page.
pointers() {
  LC_ALL=C awk -v tops="$work/tops" '
    BEGIN {
      while ((getline name <tops) > 0) top[name] = 1
      token = "^(\\.\\.?\\/)*[A-Za-z0-9_*][A-Za-z0-9_.*-]*(\\/[A-Za-z0-9_.*-]+)*\\/?"
    }
    {
      line = $0
      # Links.
      rest = line
      while (match(rest, /\]\([^)]*\)/)) {
        print NR "\tlink\t" substr(rest, RSTART + 2, RLENGTH - 3)
        rest = substr(rest, RSTART + RLENGTH)
      }
      # Words that name paths. A word begins after a blank, a quote, a
      # bracket or a mark of Markdown, not inside another word or path.
      n = length(line)
      i = 1
      while (i <= n) {
        before = i == 1 ? " " : substr(line, i - 1, 1)
        if (index(" \t`\"'"'"'([*,;|=", before) == 0 || !match(substr(line, i), token)) { i++; continue }
        word = substr(line, i, RLENGTH)
        link_target = i > 2 && substr(line, i - 2, 2) == "]("
        i += RLENGTH
        if (link_target) continue
        while (word ~ /[.,]$/ && word !~ /\.\.\.$/) word = substr(word, 1, length(word) - 1)
        if (word == "") continue
        if (index(word, "/") == 0) {
          if (word ~ /^(CMakeLists\.txt|CMakePresets\.json|[A-Za-z0-9_.-]+\.(md|sh|cmake))$/) print NR "\tpath\t" word
          continue
        }
        first = word
        sub(/\/.*/, "", first)
        last = word
        sub(/.*\//, "", last)
        if (word ~ /(\/|\.\.\.)$/ || last ~ /[A-Za-z0-9_*-]\.[A-Za-z0-9]+$/ || word ~ /^\.\.?\// ||
            index(word, "*") > 0 || (first in top)) print NR "\tpath\t" word
      }
    }' "$1"
}

# inside BASE PATH: BASE/PATH names something that exists inside DIR. PATH
# holds no blanks; a * in it matches as in the shell.
inside() {
  (
    cd "$1" 2>/dev/null || exit 1
    # shellcheck disable=SC2086 # the pattern is expanded on purpose
    set -- $2
    for candidate in "$@"; do
      resolved="$(realpath -m "$candidate")"
      case "$resolved" in
        "$dir" | "$dir"/*) [ -e "$resolved" ] && exit 0 ;;
      esac
    done
    exit 1
  )
}

: >"$work/broken"
find "$dir" -type f -name '*.md' | LC_ALL=C sort >"$work/pages"
while IFS= read -r page; do
  page_dir="$(dirname "$page")"
  pointers "$page" >"$work/pointers"
  while IFS="$(printf '\t')" read -r line kind target; do
    case "$kind:$target" in
      link: | link:\#* | link:*:*) continue ;;
      link:*) inside "$page_dir" "${target%%#*}" && continue ;;
      path:*)
        path="${target%...}"
        inside "$page_dir" "$path" && continue
        inside "$dir" "$path" && continue
        case "$path" in
          *.h) inside "$dir/include" "$path" && continue ;;
        esac ;;
    esac
    echo "  ${page#"$dir"/}:$line: $kind $target" >>"$work/broken"
  done <"$work/pointers"
done <"$work/pages"

if [ -s "$work/broken" ]; then
  echo "check-links: these links and paths lead to nothing inside $dir:" >&2
  cat "$work/broken" >&2
  exit 1
fi
echo "check-links: every link and path of the $(wc -l <"$work/pages") pages in $dir leads inside it"
