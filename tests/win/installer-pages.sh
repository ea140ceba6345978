#!/usr/bin/env bash
# The installer's pages as a designer goes through them, under Wine on a
# virtual display (Xvfb with openbox), by keys: the welcome, the licences,
# the components (the desktop shortcut ticked), the folder, the progress and
# the last page with «Запустить Вирдал» left ticked. Then: the desktop
# shortcut is there, the program was started and made its catalogue in the
# user's Documents\Вирдал, and the silent uninstall removes the shortcut.
# A screenshot of every page goes to STATE_DIR/screens.
#   installer-pages.sh INSTALLER.exe STATE_DIR
# Exit status 77 (skipped) while the installer is not built.
set -euo pipefail
installer=$1
state=$(mkdir -p "$2" && cd "$2" && pwd)
win=$(cd "$(dirname "$0")/../../win" && pwd)
[ -f "$installer" ] || { echo "no installer $installer (win.program_build makes it)" >&2; exit 77; }
screens=$state/screens
rm -rf "$screens" && mkdir -p "$screens"
prefix_state=$state/prefix.path
fail() { echo "installer-pages.sh: $*" >&2; exit 1; }

"$win/wine-prefix.sh" setup "$prefix_state" >/dev/null
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$state/display" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  "$win/wine-prefix.sh" cleanup "$prefix_state" >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$state/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$state/display")
openbox >/dev/null 2>&1 &
sleep 1
export VIRDAL_WINE_DISPLAY=1
. "$win/wine-env.sh"
virdal_wine_env "$prefix_state"
prefix=$WINEPREFIX

wine "$installer" >"$state/installer.log" 2>&1 &
installer_pid=$!
window() {
  local w
  for _ in $(seq 150); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1) && [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}
shot() { sleep 1.5; import -window root "$screens/$1.png"; }
w=$(window "Установка Вирдал") || fail "no installer window"
next() { xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true; xdotool key --window "$w" Return; }
shot 1-welcome;    next
shot 2-licence;    next
# The components: the second entry, the desktop shortcut, ticked.
sleep 1; xdotool key --window "$w" Down; sleep 0.3; xdotool key --window "$w" space
shot 3-components; next
shot 4-folder;     next
# The files are copied; the last page follows.
for _ in $(seq 120); do [ -f "$prefix/drive_c/Program Files/Вирдал/Uninstall.exe" ] && break; sleep 0.5; done
sleep 3
shot 5-finish;     next
wait "$installer_pid" || fail "the installer ended with status $?"

desktop_link="$prefix/drive_c/users/Public/Desktop/Вирдал.lnk"
[ -f "$desktop_link" ] || fail "no desktop shortcut"
# «Запустить Вирдал»: the program runs in the user's Documents\Вирдал.
catalogue=
for _ in $(seq 150); do
  catalogue=$(find -L "$prefix/drive_c/users" -maxdepth 4 -path '*/Documents/Вирдал/sverla.db' 2>/dev/null | head -1)
  [ -n "$catalogue" ] && break
  sleep 0.2
done
[ -n "$catalogue" ] || fail "the program was not started (no Documents\\Вирдал\\sverla.db)"
shot 6-started
"$win/wine-prefix.sh" stop "$prefix_state" >/dev/null 2>&1 || true
timeout -k 10 300 wine "$prefix/drive_c/Program Files/Вирдал/Uninstall.exe" /S </dev/null >/dev/null 2>&1 || true
for _ in $(seq 100); do [ ! -e "$desktop_link" ] && break; sleep 0.2; done
[ ! -e "$desktop_link" ] || fail "the uninstaller left the desktop shortcut"
echo "screens: $screens"
