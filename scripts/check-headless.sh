#!/usr/bin/env bash
# Checks the README's run command without a display (scripts/run.sh): the
# virtual screen and its VNC port are the starting user's alone. As the user
# nobody, the X server refuses a client and the VNC server refuses a viewer
# without the password (and nobody cannot read the password or the cookie);
# as the user who started it, the window is shown on the screen and a VNC
# client with the printed password file gets in.
# Needs root (CI runs as root) to act as nobody with setpriv.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "$(id -u)" -ne 0 ]; then
  echo "check-headless: run as root: the check switches to the user nobody with setpriv" >&2
  exit 1
fi
"$root/scripts/install-deps.sh" xvfb xauth x11vnc tigervnc-tools x11-utils python3-pycryptodome
# Built here, so that run.sh's own build has nothing left to do.
QENTRA_TARGETS="qentra-translator qentra-lang" "$root/scripts/build.sh"

work="$(mktemp -d)"
chmod 755 "$work"
# A copy nobody can read, wherever the source tree is.
cp "$root/scripts/rfb-probe.py" "$work/"
chmod 755 "$work/rfb-probe.py"
run_pid=""
cleanup()
{
  if [ -n "$run_pid" ]; then kill "$run_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
step() { echo "== $*"; }
fail()
{
  echo "check-headless: $*" >&2
  echo "-- run.sh said:" >&2
  cat "$work/run.log" >&2
  exit 1
}
as_nobody()
{
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i PATH=/usr/bin:/bin HOME=/nonexistent "$@"
}
probe() { /usr/bin/python3 "$work/rfb-probe.py" "$@"; }

step "scripts/run.sh without a display"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XAUTHORITY "$root/scripts/run.sh" >"$work/run.log" 2>&1 &
run_pid=$!
for _ in $(seq 300); do
  grep -q '^VNC password file: ' "$work/run.log" && break
  kill -0 "$run_pid" 2>/dev/null || fail "run.sh ended before it started the servers"
  sleep 0.1
done
said() { sed -n "s/^$1: //p" "$work/run.log" | head -n 1; }
pwfile="$(said 'VNC password file')"
auth="$(said 'X authority')"
vnc="$(said 'VNC')"
display="$(sed -n 's/.*virtual screen (\(:[0-9]*\)).*/\1/p' "$work/run.log" | head -n 1)"
[ -n "$pwfile" ] && [ -n "$auth" ] && [ -n "$display" ] && [[ "$vnc" == 127.0.0.1:* ]] \
  || fail "run.sh did not print the display, the X authority, the VNC address and the password file"
port="${vnc#127.0.0.1:}"
echo "display $display, VNC port $port, password file $pwfile"

step "the starting user: the window is shown, and the VNC client with the password gets in"
title="Qentra Translator 1.1"
shown=""
for _ in $(seq 150); do
  if DISPLAY="$display" XAUTHORITY="$auth" xwininfo -root -children 2>/dev/null | grep -qF "\"$title\""; then
    shown=yes
    break
  fi
  sleep 0.1
done
[ -n "$shown" ] || fail "no window \"$title\" on $display"
got="$(probe 127.0.0.1 "$port" "$pwfile")" || fail "the VNC client with the password: $got"
[[ "$got" == "connected 1280x800 "* ]] || fail "the VNC client with the password: $got"
echo "$got"

step "the user nobody: no secret to read, and X and VNC refuse"
for secret in "$pwfile" "$auth"; do
  if as_nobody cat "$secret" >/dev/null 2>&1; then fail "nobody can read $secret"; fi
done
if as_nobody DISPLAY="$display" xdpyinfo >/dev/null 2>"$work/xdpyinfo.err"; then
  fail "the X server let nobody in"
fi
grep -q 'unable to open display' "$work/xdpyinfo.err" || fail "xdpyinfo as nobody: $(cat "$work/xdpyinfo.err")"
if as_nobody DISPLAY="$display" xwininfo -root -tree >/dev/null 2>&1; then
  fail "nobody could list the screen's windows"
fi
# An answer of 1 is the server's refusal; 2 would be a broken exchange,
# which proves nothing.
status=0
got="$(as_nobody /usr/bin/python3 "$work/rfb-probe.py" 127.0.0.1 "$port")" || status=$?
[ "$status" -eq 1 ] || fail "the VNC client without the password: $got"
echo "$got"
# The refusal is the password's doing: the same server still lets the owner in.
probe 127.0.0.1 "$port" "$pwfile" >/dev/null || fail "the VNC server no longer takes the password"

step "run.sh stops what it started and leaves no secret behind"
kill "$run_pid"
wait "$run_pid" 2>/dev/null || true
run_pid=""
[ ! -e "$pwfile" ] && [ ! -e "$auth" ] || fail "the password file or the X authority outlived run.sh"
[ ! -e "/tmp/.X11-unix/X${display#:}" ] || fail "the virtual screen $display is still there"

echo "== the headless run passes"
