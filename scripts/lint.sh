#!/bin/sh
# The static checks; exits non-zero when any of them finds something:
#   sh scripts/lint.sh
# 1. clang-format (.clang-format): every tracked .h and .cpp file is formatted
#    (without git, as in an unpacked source archive: every one outside build/).
# 2. clang-tidy (.clang-tidy) over the portable parts (support/, options/,
#    errors/, protocol/, and the portable halves of client/, terminator/,
#    server_kit/, checker/ and the self-test runner's selftest/) and the
#    native tests (tests/unit/,
#    tests/fakes/), with the compile database of a native build configured in
#    build/lint (VQ_LINT_BUILD_DIR=dir for another), configured so that each
#    test file compiles alone (VQ_UNITY_TESTS=OFF), as clang-tidy must see
#    it. Of that build only the
#    generated error-table header, which the tests include, is made. The
#    Windows-only sources (the win32/ folders, reference/, tests/wine/) are not
#    in a native build, so clang-tidy does not see them: clang-format and steps
#    3 and 4 cover them. Neither are the fuzz targets or the benchmarks (their
#    options are off in a plain native build).
# 3. Only the Windows halves (platform/win32/, client/win32/, terminator/win32/,
#    server_kit/win32/, checker/win32/, selftest/win32/), the server SDK's example
#    (server_kit/sdk/), reference/, tests/wine/, bench/ and examples/ include
#    windows.h, in files named *_win32.cpp / *_win32.h or under a win32/
#    folder or examples/ (callers for Windows, named as an integrator would
#    name them).
# 4. Includes follow the floors (docs/architecture.md): support/, then options/
#    and errors/, then protocol/; the deliverables (client/, terminator/,
#    server_kit/, checker/, selftest/) stand on those and on platform/win32/
#    for their Windows halves, and never include each other; the server SDK's example
#    (server_kit/sdk/) includes only protocol/ and the kit, as the SDK holds
#    them; no shipped source includes bench/ or tests/.
# A step whose tool is missing is skipped with a message, not failed
# (Debian: apt-get install clang-format clang-tidy). Formatting differs
# between clang-format versions; the project formats with Debian 12's, 14.
# CLANG_FORMAT and CLANG_TIDY name other binaries; RUN_CLANG_TIDY names a
# run-clang-tidy to run clang-tidy through (by default the script runs one
# clang-tidy per file itself).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

build_dir="${VQ_LINT_BUILD_DIR:-build/lint}"
jobs=$(nproc 2>/dev/null || echo 4)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
esc=$(printf '\033')
failed=""

# find_tool NAME: the first of NAME, NAME-19 ... NAME-14 on the PATH.
find_tool() {
  for candidate in "$1" "$1-19" "$1-18" "$1-17" "$1-16" "$1-15" "$1-14"; do
    if command -v "$candidate" >/dev/null 2>&1; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

# The source files with these name endings, one per line, those that exist:
# the tracked ones in a git checkout; in an unpacked source archive, which has
# no git, every such file outside build/ and .git/.
tracked() {
  if [ "$in_git" = yes ]; then
    for pattern in "$@"; do
      git ls-files -- "*.$pattern"
    done
  else
    for pattern in "$@"; do
      find . \( -path ./build -o -path ./.git -o -path ./.cache \) -prune -o -type f -name "*.$pattern" -print |
        sed 's|^\./||'
    done
  fi | LC_ALL=C sort -u | while IFS= read -r file; do
    if [ -f "$file" ]; then echo "$file"; fi
  done
}

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  in_git=yes
else
  in_git=no
  echo "lint: not a git checkout: checking every source file outside build/"
fi

# --- 1. clang-format -------------------------------------------------------
clang_format="${CLANG_FORMAT:-$(find_tool clang-format || true)}"
if [ -z "$clang_format" ]; then
  echo "lint: clang-format: skipped: not installed (Debian: apt-get install clang-format)"
else
  echo "==> [lint] clang-format ($("$clang_format" --version | sed 's/.*version //'))"
  tracked h cpp >"$work/format-files"
  # One clang-format per file, as many at a time as there are processors;
  # each names its file if the file is not formatted.
  # shellcheck disable=SC2016
  tr '\n' '\0' <"$work/format-files" |
    xargs -0 -P "$jobs" -n 1 sh -c '"$0" --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' "$clang_format" |
    LC_ALL=C sort >"$work/unformatted"
  if [ -s "$work/unformatted" ]; then
    failed="$failed clang-format"
    echo "lint: clang-format: these files are not formatted as .clang-format says:" >&2
    sed 's/^/  /' "$work/unformatted" >&2
    echo "  Fix: $clang_format -i FILE... (for all of them:" \
      "$clang_format -i $(tr '\n' ' ' <"$work/unformatted"))" >&2
  else
    echo "lint: clang-format: $(wc -l <"$work/format-files") files formatted"
  fi
fi

# --- 2. clang-tidy ---------------------------------------------------------
# Returns non-zero when the native build does not configure or a file has findings.
run_clang_tidy_step() {
  echo "==> [lint] clang-tidy ($("$clang_tidy" --version | sed -n 's/.*version //p')) in $build_dir"
  if ! cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
      -DVQ_BUILD_TESTS=ON -DVQ_SANITIZE=OFF -DVQ_FUZZ=OFF -DVQ_BENCH=OFF -DVQ_UNITY_TESTS=OFF >"$work/configure.log" 2>&1; then
    cat "$work/configure.log" >&2
    echo "lint: clang-tidy: FAILED: the native build in $build_dir does not configure (see above)" >&2
    return 1
  fi
  # The headers that the build generates (the error table's), which the
  # tests include: only their generator is built.
  if ! cmake --build "$build_dir" --target vq_error_table >"$work/generate.log" 2>&1; then
    cat "$work/generate.log" >&2
    echo "lint: clang-tidy: FAILED: the generated headers cannot be made in $build_dir (see above)" >&2
    return 1
  fi
  # CMake writes each entry's "file" on a line of its own.
  sed -n 's/^ *"file": *"\(.*\)",\{0,1\}$/\1/p' "$build_dir/compile_commands.json" |
    grep -E "^$root/(options|errors|support|protocol|client|terminator|server_kit|checker|selftest|tests/unit|tests/fakes)/" |
    sort -u >"$work/tidy-files" || true
  if [ ! -s "$work/tidy-files" ]; then
    echo "lint: clang-tidy: FAILED: no core or test sources in $build_dir/compile_commands.json" >&2
    return 1
  fi
  tidy_status=0
  # run-clang-tidy only when named: it takes the files in an order of its
  # own, where the longest (the tests, which expand GoogleTest's macros) may
  # come last and run alone at the end.
  run_clang_tidy="${RUN_CLANG_TIDY:-}"
  if [ -n "$run_clang_tidy" ]; then
    # run-clang-tidy takes the files as patterns: escape what a path may hold.
    sed 's/[][\.*^$+?(){}|]/\\&/g; s/^/^/; s/$/$/' "$work/tidy-files" >"$work/tidy-patterns"
    # shellcheck disable=SC2046
    "$run_clang_tidy" -quiet -j "$jobs" -clang-tidy-binary "$(command -v "$clang_tidy")" -p "$build_dir" \
      $(cat "$work/tidy-patterns") >"$work/tidy.log" 2>&1 || tidy_status=1
  else
    # One clang-tidy per file, as many at a time as there are processors,
    # each into a log of its own; the largest files first, so that the
    # longest checks do not run alone at the end.
    mkdir "$work/tidy"
    while IFS= read -r file; do
      printf '%s %s\n' "$(wc -c <"$file")" "$file"
    done <"$work/tidy-files" | sort -k1,1nr -k2 | cut -d' ' -f2- | tr '\n' '\0' |
      # shellcheck disable=SC2016
      xargs -0 -P "$jobs" -n 1 sh -c \
        'log="$0/$(echo "$3" | tr / _).log"; "$1" -quiet -p "$2" "$3" >"$log" 2>&1 || echo "$3" >"$log.failed"' \
        "$work/tidy" "$clang_tidy" "$build_dir"
    for result in "$work"/tidy/*.failed; do
      if [ -f "$result" ]; then
        tidy_status=1
        cat "${result%.failed}" >>"$work/tidy.log"
      fi
    done
  fi
  if [ "$tidy_status" -ne 0 ]; then
    # Only the findings: no colours, command lines or counts of system-header warnings.
    sed "s/${esc}\[[0-9;]*m//g" "$work/tidy.log" |
      grep -v -E "^([^ ]*clang-tidy[^ ]* .*-p[= ]|[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|Suppressed [0-9]+ warnings|Use -header-filter|Error while processing)" >&2 || true
    echo "lint: clang-tidy: FAILED: the findings above break .clang-tidy's checks." >&2
    echo "  Fix the code; where a finding is wrong for good reason, silence that one line with" \
      "// NOLINT(check-name) and say why beside it." >&2
    echo "  One file again: $clang_tidy -p $build_dir FILE" >&2
    return 1
  fi
  echo "lint: clang-tidy: $(wc -l <"$work/tidy-files") files clean"
}

clang_tidy="${CLANG_TIDY:-$(find_tool clang-tidy || true)}"
if [ -z "$clang_tidy" ]; then
  echo "lint: clang-tidy: skipped: not installed (Debian: apt-get install clang-tidy)"
elif ! run_clang_tidy_step; then
  failed="$failed clang-tidy"
fi

# --- 3. windows.h only in the Windows layer --------------------------------
echo "==> [lint] windows.h"
# The folders of Windows-only code, the only ones that may include windows.h.
windows_dirs="platform/win32 client/win32 terminator/win32 server_kit/win32 server_kit/sdk checker/win32 selftest/win32 reference
  tests/wine bench examples"
windows_dirs_text=$(echo $windows_dirs | sed 's|\([^ ]*\)|\1/|g; s| |, |g')
tracked h hpp cpp cc c inc >"$work/sources"
: >"$work/includers"
while IFS= read -r file; do
  if grep -q -i -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]windows\.h[>"]' "$file"; then
    echo "$file" >>"$work/includers"
  fi
done <"$work/sources"
: >"$work/misplaced"
while IFS= read -r file; do
  allowed=""
  for dir in $windows_dirs; do
    case "$file" in
      "$dir"/*) allowed="$dir" ;;
    esac
  done
  case "$allowed:$file" in
    :*)
      echo "  $file includes windows.h: only $windows_dirs_text may;" \
        "put the Win32 calls behind an interface, in the win32/ folder of its deliverable" >>"$work/misplaced" ;;
    */win32:* | examples:* | *_win32.cpp | *_win32.h) ;;
    *)
      echo "  $file includes windows.h: rename it to *_win32.cpp / *_win32.h" >>"$work/misplaced" ;;
  esac
done <"$work/includers"
if [ -s "$work/misplaced" ]; then
  failed="$failed windows.h"
  echo "lint: windows.h: FAILED:" >&2
  cat "$work/misplaced" >&2
else
  echo "lint: windows.h: only in the Windows layer ($(wc -l <"$work/includers") files)"
fi

# --- 4. includes follow the floors -----------------------------------------
echo "==> [lint] floors"
# Each folder, and the folders whose headers it may include. A folder not
# listed (tests/, bench/, examples/) may include any. The longest folder that
# a path begins with is the one it belongs to.
floors="support options errors protocol"
cat >"$work/floors" <<FLOORS
support: support
options: support options
errors: support errors
protocol: $floors
platform/win32: support options errors platform/win32
client: $floors client
client/win32: $floors platform/win32 client client/win32
terminator: $floors terminator
terminator/win32: $floors platform/win32 terminator terminator/win32
server_kit: $floors server_kit
server_kit/win32: $floors platform/win32 server_kit server_kit/win32
server_kit/sdk: protocol server_kit server_kit/win32
checker: $floors checker
checker/win32: $floors platform/win32 checker checker/win32
selftest: $floors selftest
selftest/win32: $floors platform/win32 selftest selftest/win32
reference: $floors platform/win32 server_kit server_kit/win32 reference
tools: support options errors tools
FLOORS
rooms="support options errors protocol platform/win32 client/win32 client terminator/win32 terminator
  server_kit/win32 server_kit/sdk server_kit checker/win32 checker selftest/win32 selftest reference tools tests bench
  examples"
while IFS= read -r file; do
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | while IFS= read -r header; do
    printf '%s %s\n' "$file" "$header"
  done
done <"$work/sources" >"$work/includes"
awk -v rooms="$rooms" '
  function room_of(path,    i, best, r) {
    best = ""
    for (i = 1; i <= n; i++) {
      r = room[i]
      if (index(path, r "/") == 1 && length(r) > length(best)) best = r
    }
    return best
  }
  FILENAME == ARGV[1] {
    name = $1; sub(/:$/, "", name)
    for (i = 2; i <= NF; i++) may[name, $i] = 1
    listed[name] = 1
    next
  }
  FNR == 1 && FILENAME == ARGV[2] { n = split(rooms, room, " ") }
  {
    from = room_of($1); to = room_of($2)
    if (from == "" || to == "" || !(from in listed)) next
    if (!((from, to) in may)) {
      printf "  %s includes %s: %s/ may not include %s/", $1, $2, from, to
      if (to == "tests" || to == "bench") printf " (no shipped source includes tests/ or bench/)"
      else if (from ~ /^(client|terminator|server_kit|checker|selftest)/ && to ~ /^(client|terminator|server_kit|checker|selftest)/)
        printf " (the deliverables share only the floors below them: move what both need to protocol/ or platform/win32/)"
      else printf " (an include may only run down the floors)"
      printf "\n"
    }
  }
' "$work/floors" "$work/includes" >"$work/upward"
if [ -s "$work/upward" ]; then
  failed="$failed floors"
  echo "lint: floors: FAILED:" >&2
  cat "$work/upward" >&2
else
  echo "lint: floors: $(wc -l <"$work/includes") includes, every one down the floors or within its own folder"
fi

if [ -n "$failed" ]; then
  echo "lint: FAILED:$failed (see above)" >&2
  exit 1
fi
echo "lint: every check passed."
