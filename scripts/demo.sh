#!/bin/sh
# Builds the Windows programs and runs the real vqPipeClient.exe under Wine
# against the reference server: it asks the server for its process id, then
# sends a NO_OP and an EXIT. vq_run.exe prints each run's whole 32-bit exit
# code (a Linux shell would see only its low 8 bits) and what it means. It
# runs in a 64-bit Wine prefix, as most users' machines are 64-bit Windows:
# the 32-bit programs under WoW64.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh
cmake --preset windows
cmake --build --preset windows

bin="$PWD/build/windows/bin"
export WINEPREFIX="$PWD/build/windows/wineprefix-win64"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Creates the prefix on the first run, then keeps one wineserver for all runs.
sh scripts/wine-session.sh start
# The reference server ends by itself after a minute without clients;
# stopping the wineserver at the end (below) ends everything at once, also
# after a failure.

client="$(winepath -w "$bin/vqPipeClient.exe" 2>/dev/null)"
output="$(mktemp)"
trap 'rm -f "$output"; sh scripts/wine-session.sh stop >/dev/null 2>&1 || true' EXIT

# run ARGS...: one client run through the launcher, and what it printed.
# The output goes through a file, not a pipe: the server that the client
# starts inherits the descriptor, and a pipe would stay open until it ends.
run() {
  echo
  echo "==> vqPipeClient.exe $*"
  wine "$bin/vq_run.exe" --explain --timeout-ms 30000 "$client" "$@" </dev/null >"$output" 2>&1
  # Console output under Wine ends its lines with CR LF.
  tr -d '\r' <"$output"
}

ask() { run /SESSION_ID:DEMO "/COMMAND:$1"; }

echo
echo "The client starts vqPipeServer.exe from its own folder ($bin)"
# printf, not echo: dash's echo reads backslash escapes and would eat one of the pipe's.
printf '%s\n' "when no server serves the pipe \\\\.\\pipe\\DEMO yet, and ends with the server's reply."
ask GET_PROCESS_ID
echo "    (the reference server's process id; a second client reuses the same server)"
ask GET_PROCESS_ID
ask NO_OP
ask EXIT
echo "    (the server has ended; the next client would start a new one)"
echo
echo "A failure, for comparison: a session value that names no pipe."
run /SESSION_ID:.. /COMMAND:NO_OP
