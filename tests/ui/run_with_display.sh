#!/usr/bin/env bash
# Runs a command under a private X server (1920x1080) with a window manager and
# private XDG folders, then stops what it started. Each test gets its own, so
# tests can run in parallel.
set -u
work="$(mktemp -d)"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
# No session bus: nothing may start a bus or accessibility daemon that outlives the test.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" NO_AT_BRIDGE=1

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
# Generous waits: the machine may be busy.
for _ in $(seq 1200); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "run_with_display: Xvfb did not start" >&2
  kill "$xvfb" 2>/dev/null
  rm -rf "$work"
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
# The window manager is started again once if it does not come up.
wm_ready=no
for attempt in 1 2; do
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 600); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      wm_ready=yes
      break
    fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  [ "$wm_ready" = yes ] && break
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
done
if [ "$wm_ready" != yes ]; then
  echo "run_with_display: the window manager did not start:" >&2
  cat "$work/openbox.log" >&2
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$work"
  exit 1
fi

"$@"
status=$?

kill "$wm" "$xvfb" 2>/dev/null
wait "$wm" "$xvfb" 2>/dev/null
rm -rf "$work"
exit "$status"
