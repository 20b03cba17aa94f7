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
# interface without a password, so it is not used here.)
"$root/scripts/install-deps.sh" xvfb x11vnc
display=":57"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
vnc_pid=""
trap 'kill "$vnc_pid" "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
x11vnc -display "$display" -localhost -rfbport 5900 -forever -nopw -quiet -bg >/dev/null 2>&1 || true
vnc_pid=$(pgrep -f "x11vnc -display $display" | head -n 1 || true)
echo "No display found: Qentra Translator runs on a virtual screen."
echo "Connect a VNC viewer to 127.0.0.1:5900 (for example: vncviewer 127.0.0.1::5900)."
DISPLAY="$display" "$app"
