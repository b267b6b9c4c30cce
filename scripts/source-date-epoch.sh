#!/bin/sh
# Prints the time that every entry of the project's ZIPs is given: the
# SOURCE_DATE_EPOCH of the environment when set, else the time of the commit
# the sources are of (from git, or from a `git archive`,
# packaging/source-commit.cmake), else the newest source file's time.
#
#   SOURCE_DATE_EPOCH="$(sh scripts/source-date-epoch.sh)"
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  echo "$SOURCE_DATE_EPOCH"
  exit 0
fi
epoch="$(cmake -DSOURCE_DIR="$root" -P "$root/packaging/source-commit.cmake" | cut -d' ' -f2)"
if [ "$epoch" = unknown ]; then
  epoch="$(find "$root" \( -path "$root/build" -o -path "$root/.git" \) -prune -o -type f \
    -printf '%T@\n' | sort -n | tail -n 1 | cut -d. -f1)"
fi
echo "$epoch"
