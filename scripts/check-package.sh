#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it the way a user
# meets it: lintian, the desktop entry, the AppStream data, the man pages and
# the completion; then the package unpacked into a scratch root, where both
# programs answer --version (and the window program --help) without a
# display, qentra-lang merges a fixture, and the window program shows its
# main window; as an unprivileged user who cannot write the program's folder,
# the window program reads a config.ini shipped beside it and keeps its own
# copy in the user's configuration folder. Last, the package installed with
# dpkg -i: a file named on the command line opens, root's changed shortcut
# goes to root's own folder and never beside /usr/bin/qentra-translator, and
# a new user starts from the default in /etc/xdg. The package is purged again
# afterwards unless it was installed before.
# Needs root (CI runs as root) for the unprivileged and installed parts.
# QENTRA_DEB names a package built before, to check it without building again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: run as root: the last check switches to the user nobody with setpriv" >&2
  exit 1
fi
"$root/scripts/install-deps.sh" lintian desktop-file-utils appstream man-db bash-completion \
  xvfb x11-utils xdotool

deb="${QENTRA_DEB:-}"
[ -n "$deb" ] || deb="$("$root/scripts/package.sh" | tail -n 1)"
version="$(dpkg-deb -f "$deb" Version)"
app_id="org.qentra.Translator"
title="Qentra Translator 1.1" # the main window's fixed caption

work="$(mktemp -d)"
chmod 755 "$work"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
xvfb_pid=""
app_pid=""
installed_here=""
cleanup()
{
  # Each step goes on whatever the one before gave: a window program that
  # ended on its own must not keep the screen running.
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  if [ -n "$installed_here" ]; then dpkg --purge qentra-translator >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

step() { echo "== $*"; }
fail() { echo "check-package: $*" >&2; exit 1; }

step "$(basename "$deb"): lintian"
# Errors fail the check; warnings and notes are printed for the reader.
lintian_status=0
lintian_out="$(lintian --fail-on error --display-info "$deb" 2>&1)" || lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_out" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"
for field in qt6-qpa-plugins libqt6widgets6; do
  dpkg-deb -f "$deb" Depends | grep -q "$field" || fail "the package does not depend on $field"
done

pkg="$work/root"
dpkg-deb -x "$deb" "$pkg"
chmod 755 "$pkg"
share="$pkg/usr/share"

step "desktop entry and AppStream data"
desktop-file-validate "$share/applications/$app_id.desktop"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml"
grep -q "<release version=\"$version\"" "$share/metainfo/$app_id.metainfo.xml" \
  || fail "the AppStream data has no release entry for $version"
for size in 16 22 24 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ -s "$icon" ] || fail "icon missing: ${size}x${size}"
  file "$icon" | grep -q "PNG image data, $size x $size," || fail "the ${size}x${size} icon is $(file -b "$icon")"
done
[ -s "$share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "icon missing: scalable"
# A file manager hands the program the file it opens, and offers it for the
# types the shared MIME database gives .dll files.
entry="$share/applications/$app_id.desktop"
grep -qx 'Exec=qentra-translator %f' "$entry" || fail "the desktop entry passes no file: $(grep '^Exec=' "$entry")"
for type in application/x-msdownload application/vnd.microsoft.portable-executable; do
  grep '^MimeType=' "$entry" | tr ';=' '\n\n' | grep -qx "$type" || fail "the desktop entry names no MIME type $type"
done

step "the default config.ini is a conffile in /etc/xdg"
default_ini="/etc/xdg/qentra-translator/config.ini"
[ -s "$pkg$default_ini" ] || fail "the package has no $default_ini"
dpkg-deb -I "$deb" conffiles | grep -qx "$default_ini" || fail "$default_ini is not listed in conffiles"
if [ -e "$pkg/usr/bin/config.ini" ]; then fail "the package ships a config.ini beside the program"; fi

step "man pages"
for page in qentra-translator qentra-lang; do
  file="$share/man/man1/$page.1.gz"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man $page: $warnings"
  rendered="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>&1)"
  grep -q "^NAME" <<<"$rendered" || fail "man $page renders no NAME section"
  grep -q "Qentra Translator $version" <<<"$rendered" || fail "man $page does not show version $version"
done
# Every command and option of qentra-lang's usage lines has its place in the page.
lang_page="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$share/man/man1/qentra-lang.1.gz" 2>&1)"
while read -r word; do
  grep -qF -- "qentra-lang $word" <<<"$lang_page" || fail "man qentra-lang lacks the synopsis line for $word"
done < <("$pkg/usr/bin/qentra-lang" --help | sed -n '1,/^$/s/^\(usage:\)\{0,1\} *qentra-lang \([^ ]*\).*/\2/p')

step "bash completion"
"$root/scripts/check-completion.sh" "$share/bash-completion/completions/qentra-lang" "$pkg/usr/bin/qentra-lang"

step "unpacked programs: --version and merge"
lang="$pkg/usr/bin/qentra-lang"
win="$pkg/usr/bin/qentra-translator"
[ "$("$lang" --version)" = "qentra-lang $version" ] || fail "qentra-lang --version: $("$lang" --version)"
got="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$win" --version)"
[ "$got" = "qentra-translator $version" ] || fail "qentra-translator --version: $got"
got="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$win" --help)"
grep -q '^usage: qentra-translator \[FILE\]$' <<<"$got" || fail "qentra-translator --help:"$'\n'"$got"
# A DLL source and an earlier translation as a text file (UTF-16 with BOM)
# give a new language DLL holding just the translated strings.
fixture="$root/tests/fixtures/dll/strings32.dll"
expected=$'15\tf\xc3\xbcnfzehn\n100\ta\\r\\nb\n7000\t1031\n7001\tDeutsch'
{ printf '\xff\xfe'; printf '7000\t1031\t\r\n7001\tDeutsch\t\r\n15\tf\xc3\xbcnfzehn\t\r\n100\ta\\r\\nb\t\r\n' \
  | iconv -f UTF-8 -t UTF-16LE; } >"$work/de.txt"
"$lang" merge "$fixture" "$work/de.txt" -o "$work/de.dll"
got="$("$lang" dump "$work/de.dll")"
[ "$got" = "$expected" ] || fail "merge gave a DLL holding:"$'\n'"$got"

step "unpacked window program on the offscreen platform"
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/root-config" "$win" &
app_pid=$!
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "the window program ended on its own"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""

# A virtual X screen, where a window can be seen and keys typed into it.
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
export DISPLAY=":$n"
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
# The socket appears before the server answers: wait for an answer.
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Prints the id of the shown top-level window whose title starts with $1,
# waiting up to $2 tenths of a second; prints nothing when there is none.
shown_window()
{
  local prefix="$1" tries="${2:-150}" id
  for _ in $(seq "$tries"); do
    for id in $(xwininfo -root -children 2>/dev/null | grep -F "\"$prefix" | awk '{print $1}'); do
      if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
        echo "$id"
        return
      fi
    done
    sleep 0.1
  done
}

step "unpacked window program on X: the main window is shown"
XDG_CONFIG_HOME="$work/root-config" "$win" &
app_pid=$!
[ -n "$(shown_window "$title")" ] || fail "no window \"$title\" was shown"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""

step "unprivileged user: config.ini beside the program and in the user's folder"
home="$work/home"
mkdir -p "$home" "$work/run"
chown nobody:nogroup "$home" "$work/run"
chmod 700 "$work/run"
beside="$pkg/usr/bin/config.ini"
printf '[HotKeys]\r\npmi_OpenSourceFromDLL=F9\r\n\r\n[Shipped]\r\nNote=kept\r\n' >"$beside"
chmod 644 "$beside"
cp "$beside" "$work/beside.orig"
# Replaces the calling (sub)shell: run it in ( ) or in the background, so the
# process id seen is the program's own. $home is the user's home.
as_nobody()
{
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$work/run" "$@"
}
# The same for root, with a home of its own in the scratch folder.
as_root()
{
  exec env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" "$@"
}
if (as_nobody test -w "$pkg/usr/bin"); then fail "the unprivileged user can write the program's folder"; fi

# start_window USER PROGRAM [ARGS...]: USER is as_nobody or as_root.
start_window()
{
  local who="$1"
  shift
  "$who" "$@" &
  app_pid=$!
  main_id="$(shown_window "$title")"
  [ -n "$main_id" ] || fail "no window \"$title\" was shown ($who $*)"
  # No window manager: keys go to the window under the pointer.
  xdotool mousemove --window "$main_id" 400 400
  xdotool windowfocus --sync "$main_id" 2>/dev/null || true
}
stop_window()
{
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
# Presses $1 and tells whether it opened the source DLL dialog (closing it).
opens_source_dialog()
{
  local id
  xdotool key "$1"
  id="$(shown_window "Open source language DLL" 30)"
  [ -n "$id" ] || return 1
  xdotool key Escape
  for _ in $(seq 50); do [ -z "$(shown_window "Open source language DLL" 1)" ] && break; sleep 0.1; done
  return 0
}
# File > Preferences... (the first and second enabled items of the File
# menu); entry 0 is selected: F8 into the hot-key field, which makes it
# Alt+F8, then Ok.
change_first_shortcut_to_alt_f8()
{
  local prefs_id
  xdotool mousemove --window "$main_id" 18 10 click 1
  sleep 0.5
  xdotool key Down Down Return
  prefs_id="$(shown_window "Preferences")"
  [ -n "$prefs_id" ] || fail "File > Preferences... showed no dialog"
  xdotool mousemove --window "$prefs_id" 130 69 click 1
  xdotool key F8
  xdotool mousemove --window "$prefs_id" 163 119 click 1
  for _ in $(seq 50); do [ -z "$(shown_window "Preferences" 1)" ] && break; sleep 0.1; done
}

start_window as_nobody "$win"
opens_source_dialog F9 || fail "F9 from the config.ini beside the program did not open the source dialog"
change_first_shortcut_to_alt_f8
stop_window

user_ini="$(find "$home/.config" -name config.ini -type f 2>/dev/null | head -n 1)"
[ -n "$user_ini" ] || fail "no config.ini was written in the user's configuration folder"
echo "the user's copy: ${user_ini#"$home/"}"
tr -d '\r' <"$user_ini" | grep -qx 'pmi_OpenSourceFromDLL=Alt+F8' || fail "the user's config.ini lacks the new shortcut"
tr -d '\r' <"$user_ini" | grep -qx 'Note=kept' || fail "the user's config.ini did not start as a copy of the one beside the program"
cmp -s "$beside" "$work/beside.orig" || fail "the config.ini beside the program was changed"

start_window as_nobody "$win"
if opens_source_dialog F9; then fail "F9 still opens the source dialog: the user's copy was not read"; fi
opens_source_dialog alt+F8 || fail "Alt+F8 from the user's config.ini did not open the source dialog"
stop_window

step "installed with dpkg -i"
if dpkg-query -W -f='${Status}' qentra-translator 2>/dev/null | grep -q 'ok installed'; then
  echo "qentra-translator was installed before this check: it is replaced, and left installed"
else
  installed_here=yes
fi
dpkg -i "$deb" >/dev/null
win=/usr/bin/qentra-translator
[ "$(env -u DISPLAY "$win" --version)" = "qentra-translator $version" ] || fail "the installed program is not $version"

step "installed: a file named on the command line opens as the source language"
home="$work/home-root"
mkdir -p "$home"
start_window as_root "$win" "$root/tests/fixtures/dll/strings32.dll"
sleep 1
[ -z "$(shown_window "Error" 5)" ] || fail "opening strings32.dll from the command line showed an error box"
stop_window
# A file that is no module: the main window, then the menu command's error box.
printf 'just text\n' >"$work/notes.dll"
start_window as_root "$win" "$work/notes.dll"
[ -n "$(shown_window "Error")" ] || fail "a bad file on the command line showed no error box"
stop_window

step "installed: root changes a shortcut; nothing is written beside the program"
# An administrator's edit of the default, which every new user starts from.
cp "$default_ini" "$work/default.orig"
sed -i 's/^pmi_OpenSourceFromDLL=.*\r$/pmi_OpenSourceFromDLL=F9\r/' "$default_ini"
grep -q '^pmi_OpenSourceFromDLL=F9' "$default_ini" || fail "could not set F9 in $default_ini"
cp "$default_ini" "$work/default.edited"
before="$(ls -A /usr/bin | md5sum)"
start_window as_root "$win"
opens_source_dialog F9 || fail "F9 from $default_ini did not open the source dialog for root"
change_first_shortcut_to_alt_f8
stop_window
[ ! -e /usr/bin/config.ini ] || fail "root's change created /usr/bin/config.ini"
[ "$(ls -A /usr/bin | md5sum)" = "$before" ] || fail "root's change left a file in /usr/bin"
root_ini="$home/.config/Qentra Translator/config.ini"
[ -f "$root_ini" ] || fail "root's change did not go to ${root_ini#"$home/"}"
tr -d '\r' <"$root_ini" | grep -qx 'pmi_OpenSourceFromDLL=Alt+F8' || fail "root's config.ini lacks the new shortcut"
head -n 1 "$root_ini" | grep -q '^; Default shortcuts' || fail "root's config.ini did not start as a copy of $default_ini"
cmp -s "$default_ini" "$work/default.edited" || fail "root's change altered $default_ini"
start_window as_root "$win"
opens_source_dialog alt+F8 || fail "Alt+F8 from root's own config.ini did not open the source dialog"
stop_window

step "installed: a new user starts from $default_ini"
home="$work/home-new"
mkdir -p "$home"
chown nobody:nogroup "$home"
start_window as_nobody "$win"
if opens_source_dialog alt+F8; then fail "the new user got root's shortcut"; fi
opens_source_dialog F9 || fail "F9 from $default_ini did not open the source dialog for a new user"
stop_window
# (The file dialog keeps its own state in the folder; no config.ini is made.)
[ -z "$(find "$home" -name config.ini 2>/dev/null)" ] || fail "merely starting wrote a config.ini for the new user"
cp "$work/default.orig" "$default_ini"

echo "== the package passes: $deb"
