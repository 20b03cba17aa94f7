#!/usr/bin/env bash
# Installs what is missing, builds, and starts the translator.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QENTRA_TARGETS="qentra-translator qentra-lang" "$root/scripts/build.sh"
app="$root/build/qentra-translator"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec "$app"
fi

# No display: run the window on a virtual X screen and share it over VNC on
# the loopback address only. (Qt's own VNC platform listens on every network
# interface without a password, so it is not used here.) Display and port are
# whichever are free, so a second copy or another X server is no obstacle.
"$root/scripts/install-deps.sh" xvfb x11vnc
work="$(mktemp -d)"
xvfb_pid=""
vnc_pid=""
# Only the two servers started here are stopped, by their process IDs.
trap 'kill $vnc_pid $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
wait_for() { # wait_for PID COMMAND...: until COMMAND succeeds, PID ends, or 10 s pass
  local pid=$1
  shift
  for _ in $(seq 100); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Xvfb picks the first free display and writes its number to fd 3 once it
# accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! wait_for "$xvfb_pid" grep -q '[0-9]' "$work/display"; then
  echo "The virtual screen did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
display=":$(tr -dc '0-9' <"$work/display")"

# x11vnc takes the first free port from 5900 on and names it ("PORT=5901").
x11vnc -display "$display" -localhost -noipv6 -autoport 5900 -forever -nopw -quiet >"$work/vnc.log" 2>&1 &
vnc_pid=$!
port_of_vnc() { port=$(sed -n 's/^PORT=\([0-9][0-9]*\).*/\1/p' "$work/vnc.log" | head -n 1); [ -n "$port" ]; }
port=""
if ! wait_for "$vnc_pid" port_of_vnc; then
  echo "The VNC server did not start:" >&2
  cat "$work/vnc.log" >&2
  exit 1
fi
echo "No display found: Qentra Translator runs on a virtual screen ($display)."
echo "Connect a VNC viewer to 127.0.0.1:$port (for example: vncviewer 127.0.0.1::$port)."
DISPLAY="$display" "$app"
