#!/usr/bin/env bash
# Runs the cross-built Windows tests under Wine on a virtual X server of their
# own. The Wine prefix is made afresh in the build folder, once per run and
# before any test, so its first start counts in no test's time.
#   tests/windows/run.sh [BUILD_DIR [CASE...]]   (default build-win, all cases)
set -euo pipefail
build=$(cd "${1:-build-win}" && pwd)
shift || true
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
# No Mono or Gecko installers: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Wine takes its code pages from the locale: UTF-8 file names.
export LC_ALL=C.UTF-8
unset LANG LANGUAGE

if [ "${TOLVANE_WINE_DISPLAY:-}" = yes ]; then
  start=$SECONDS
  wineboot --init >/dev/null 2>&1
  # Without a window manager, every managed window waits for one; Wine
  # windows stay unmanaged.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  # A desktop of Wine's own, so that which window is in front is Wine's
  # choice and not the X server's (no window manager gives the X focus).
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f >/dev/null 2>&1
  wineserver -w
  # One server for the whole run, so no test pays for its start.
  wineserver -p
  echo "wine prefix ready in $((SECONDS - start)) s"
  # The system's messages as a Chinese system gives them (GBK code page).
  message=$(winepath -w "$build/chinese-message.txt")
  rm -f "$build/chinese-message.txt"
  LC_ALL=zh_CN.UTF-8 wine "$build/out/windows_tests.exe" --system-message "$message" || true
  rc=0
  TOLVANE_CHINESE_MESSAGE="$message" wine "$build/out/windows_tests.exe" "$@" || rc=$?
  wineserver -k || true
  exit $rc
fi

rm -rf "$WINEPREFIX"
TOLVANE_WINE_DISPLAY=yes xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$build" "$@"
