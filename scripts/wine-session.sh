#!/bin/sh
# Starts or stops the one wineserver that a test run shares. The first start
# also creates the Wine prefix, which takes a while.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the test run's Wine prefix}"
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}"
case "${1:-}" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "Creating the Wine prefix $WINEPREFIX (first run only)..."
      wineboot --init </dev/null >/dev/null 2>&1 || true
    fi
    # A server left over (the one wineboot started, or one of an aborted run)
    # refuses a second -p: end it and start ours.
    if ! wineserver -p </dev/null >/dev/null 2>&1; then
      wineserver -k </dev/null >/dev/null 2>&1 || true
      wineserver -w </dev/null >/dev/null 2>&1 || true
      wineserver -p </dev/null >/dev/null 2>&1
    fi
    # Start Wine's own services now, detached from every descriptor: started
    # by the first test instead, they would hold its output open and ctest
    # would wait for them until the time-out.
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
    echo "wineserver running for $WINEPREFIX"
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    echo "wineserver stopped"
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
