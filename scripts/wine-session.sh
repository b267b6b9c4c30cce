#!/bin/sh
# Starts or stops the one wineserver that a test run shares. The first start
# also creates the Wine prefix, which takes a while.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the test run's Wine prefix}"
# The prefix's architecture, fixed when it is created: WINEARCH when the
# caller names it, else that of the build tree the prefix lies in (its
# VQ_WINEARCH, as its tests have it), else a 32-bit Windows (win32). Named
# always, so that a Wine installed with its 64-bit half makes no 64-bit
# prefix of a run that expects a 32-bit one. Wine refuses to open a prefix
# of the other architecture with it set.
if [ -z "${WINEARCH:-}" ]; then
  WINEARCH="$(sed -n 's/^VQ_WINEARCH:[A-Z]*=//p' "$(dirname "$WINEPREFIX")/CMakeCache.txt" 2>/dev/null || true)"
fi
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}" WINEARCH="${WINEARCH:-win32}"
case "${1:-}" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "Creating the $WINEARCH Wine prefix $WINEPREFIX (first run only)..."
      wineboot --init </dev/null >/dev/null 2>&1 || true
      # Without its 64-bit half Wine makes no 64-bit prefix, and every 64-bit
      # program would fail to start: say what is missing once, here.
      if [ "$WINEARCH" = win64 ] && [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
        echo "wine-session: Wine made no 64-bit prefix in $WINEPREFIX: its 64-bit half (Debian's wine64)" \
          "is not installed; sh scripts/install-deps.sh installs it" >&2
        rm -rf "$WINEPREFIX"
        exit 1
      fi
    fi
    # A server left over (the one wineboot started, or one of an aborted run)
    # refuses a second -p: end it and start ours.
    if ! wineserver -p </dev/null >/dev/null 2>&1; then
      wineserver -k </dev/null >/dev/null 2>&1 || true
      wineserver -w </dev/null >/dev/null 2>&1 || true
      wineserver -p </dev/null >/dev/null 2>&1
    fi
    # No crash debugger, as on a Windows without one installed: there a
    # crash goes to Windows Error Reporting, which shows no box to a process
    # whose error mode says so (SEM_NOGPFAULTERRORBOX, as the tests and
    # vqSelfTest set it), and the process ends at once with its exception's
    # code. Wine does not look at the error mode and starts the debugger that
    # AeDebug names, winedbg when it names none; under load winedbg's
    # backtrace can outlast a test's wait for the crashed program. An empty
    # name cannot be started, and Wine then ends the process at once. A
    # 64-bit prefix has the setting in both registry views.
    debugger_key='Microsoft\Windows NT\CurrentVersion\AeDebug'
    for view in 'HKLM\Software' 'HKLM\Software\Wow6432Node'; do
      [ "$WINEARCH" = win64 ] || [ "$view" = 'HKLM\Software' ] || continue
      wine reg add "$view\\$debugger_key" /v Debugger /t REG_SZ /d '' /f </dev/null >/dev/null 2>&1 || true
    done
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
