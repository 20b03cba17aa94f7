#!/usr/bin/env bash
# Installs what is missing, builds, and starts the translator. Arguments go
# to the window program: scripts/run.sh FILE opens FILE as the source language.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QENTRA_TARGETS="qentra-translator qentra-lang" "$root/scripts/build.sh"
app="$root/build/qentra-translator"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec "$app" "$@"
fi

# No display: run the window on a virtual X screen and share it over VNC on
# the loopback address only. (Qt's own VNC platform listens on every network
# interface without a password, so it is not used here.) Display and port are
# whichever are free, so a second copy or another X server is no obstacle.
# Every local user can reach both the screen's socket and the port, so each
# asks for a secret that only this user can read: the screen an X cookie, the
# VNC server a password, both made anew at each start and kept in a folder of
# this user's own.
"$root/scripts/install-deps.sh" xvfb xauth x11vnc tigervnc-tools
umask 077
work="$(mktemp -d)"
xvfb_pid=""
vnc_pid=""
app_pid=""
# Only the processes started here are stopped, by their process IDs: on the
# window's end, on Ctrl+C and when this script is told to stop.
cleanup() { kill $app_pid $vnc_pid $xvfb_pid 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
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

# The secrets travel through files and standard input only, never on a
# command line that every user can read in the process list.
auth="$work/xauthority"
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
# The X server takes every cookie its file holds, whatever display the entry
# names; the window's entry, for the display actually taken, follows below.
: >"$auth"
echo "add :0 . $cookie" | xauth -q -f "$auth" source -
password="$(head -c 6 /dev/urandom | base64)" # 8 characters: all that VNC passwords keep
printf '%s\n' "$password" >"$work/vnc-password"
printf '%s\n' "$password" | vncpasswd -f >"$work/vnc-passwd"

# Xvfb picks the first free display and writes its number to fd 3 once it
# accepts clients.
Xvfb -displayfd 3 -auth "$auth" -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! wait_for "$xvfb_pid" grep -q '[0-9]' "$work/display"; then
  echo "The virtual screen did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
display=":$(tr -dc '0-9' <"$work/display")"
echo "add $display . $cookie" | xauth -q -f "$auth" source -

# x11vnc takes the first free port from 5900 on and names it ("PORT=5901").
x11vnc -display "$display" -auth "$auth" -rfbauth "$work/vnc-passwd" -localhost -noipv6 \
  -autoport 5900 -forever -quiet >"$work/vnc.log" 2>&1 &
vnc_pid=$!
port_of_vnc() { port=$(sed -n 's/^PORT=\([0-9][0-9]*\).*/\1/p' "$work/vnc.log" | head -n 1); [ -n "$port" ]; }
port=""
if ! wait_for "$vnc_pid" port_of_vnc; then
  echo "The VNC server did not start:" >&2
  cat "$work/vnc.log" >&2
  exit 1
fi
cat <<INFO
No display found: Qentra Translator runs on a virtual screen ($display) that only this user may use.
X authority: $auth
VNC: 127.0.0.1:$port
VNC password file: $work/vnc-password
Connect a VNC viewer to 127.0.0.1:$port and give it the password from that file (readable by
you alone, made anew at each start), for example: vncviewer -passwd $work/vnc-passwd 127.0.0.1::$port
INFO
DISPLAY="$display" XAUTHORITY="$auth" "$app" "$@" &
app_pid=$!
# wait, unlike a command in the foreground, lets a signal end this script at once.
status=0
wait "$app_pid" || status=$?
app_pid=""
exit "$status"
