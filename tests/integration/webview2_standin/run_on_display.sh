#!/bin/sh
# Runs a Windows test program under Wine on a virtual X display of its own, with a window manager
# (without one Wine waits two seconds for every top-level window it hides), in a Wine prefix of its
# own (the first folder given): Wine's desktop process keeps the display of the process that started
# it, and in the prefix the other tests share, one started without a display (by the services the
# suite starts first) leaves every window unmade while it lives.
#   run_on_display.sh WINE_ROOT PROGRAM [ARGUMENT...]
set -eu
export LAUNCHER_WINE_ROOT="$1"
shift
wine_run="$(cd "$(dirname "$0")/../../.." && pwd)/tools/wine-run"
exec xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  wine_run=$1
  shift
  openbox >/dev/null 2>&1 &
  window_manager=$!
  "$wine_run" --start-services
  status=0
  "$wine_run" "$@" || status=$?
  "$wine_run" --stop-services
  kill $window_manager
  exit $status' run_on_display "$wine_run" "$@"
