#!/bin/sh
# scripts/check-links.sh against pages made for it: a package whose pages
# point only inside it passes, and one page of every wrong kind of pointer
# (a link to a missing page, a link out of the package, paths of the build
# tree, of the scripts and tests, a file of the build, a page the package
# does not hold, a folder of the sources) is named, each at its line, and
# nothing else. Exits 1 on the first difference.
#
#   sh tests/packaging/check-links-test.sh
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A package: pages, a program, a header; and the sources it is made from.
package="$work/package"
mkdir -p "$package/docs" "$package/bin" "$package/error-table" "$work/sources/platform" "$work/sources/tests"
: >"$package/bin/vq_run.exe"
: >"$package/error-table/vq_error_codes.h"
cat >"$package/README.md" <<'PAGE'
# A package
See [the guide](docs/guide.md), [its part](docs/guide.md#part), [the web](https://example.com/a/b.md)
and [this page's part](#a-package). `bin/vq_run.exe` and the folder `error-table/`;
PAGE
cat >"$package/docs/guide.md" <<'PAGE'
# Guide
Back to [the README](../README.md) and ../README.md; `../bin/vq_run.exe`, bin/*.exe.
Words that are no paths of the package: and/or, Windows 10/11, `/SESSION_ID:`,
`x/SESSION_ID:1`, `C:/Product/bin/vqPipeServer.exe`, `\\.\pipe\JOB7`,
`//server/share/a.xml`, `\\?\UNC\server\share\...`, /usr/share/doc/x/copyright,
https://example.com/docs/, vqPipeServer.exe, pthread.h, `vqPipeTools-<version>-win32/`.
PAGE

echo "==> a package whose pages point only inside it"
if ! sh "$root/scripts/check-links.sh" "$package" "$work/sources" >"$work/good.out" 2>&1; then
  cat "$work/good.out" >&2
  echo "check-links-test: FAILED: the good package was refused" >&2
  exit 1
fi

cat >"$package/docs/broken.md" <<'PAGE'
# Broken
A [missing page](missing.md) and [one outside](../../outside.md).
The programs are in build/windows/bin/ after the build.
Run `sh scripts/*.sh`, see tests/... and CMakeLists.txt.
The script check.sh, the page building-on-windows.md.
A page of the package's folder that is missing: docs/missing.md.
The sources' platform/win32 and ./somewhere/x.
PAGE
cat >"$work/expected" <<'LIST'
  docs/broken.md:2: link missing.md
  docs/broken.md:2: link ../../outside.md
  docs/broken.md:3: path build/windows/bin/
  docs/broken.md:4: path scripts/*.sh
  docs/broken.md:4: path tests/...
  docs/broken.md:4: path CMakeLists.txt
  docs/broken.md:5: path check.sh
  docs/broken.md:5: path building-on-windows.md
  docs/broken.md:6: path docs/missing.md
  docs/broken.md:7: path platform/win32
  docs/broken.md:7: path ./somewhere/x
LIST
echo "==> the same package with a page of broken pointers"
if sh "$root/scripts/check-links.sh" "$package" "$work/sources" >"$work/broken.out" 2>&1; then
  echo "check-links-test: FAILED: the broken page was not refused" >&2
  exit 1
fi
grep '^  ' "$work/broken.out" >"$work/found" || true
if ! cmp -s "$work/expected" "$work/found"; then
  echo "check-links-test: FAILED: the findings differ from the expected ones (- expected, + found):" >&2
  diff -u "$work/expected" "$work/found" >&2 || true
  exit 1
fi
echo "check-links-test: the good pages pass; every broken pointer, and only those, is named"
