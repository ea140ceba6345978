#!/usr/bin/env bash
# The Debian package tried as a designer installs it: built by CPack, then
# installed with apt-get into a throwaway Debian root (scripts/deb-chroot.sh:
# an overlay over a root cached per machine), used there, and purged.
#   deb-test.sh STEP BUILD_DIR STATE_DIR
# Steps (each a test; STATE_DIR carries the package and the root between them):
#   build    the package from BUILD_DIR, its name and contents checked
#   lint     desktop-file-validate, appstreamcli validate, lintian
#   install  apt-get install ./virdal_….deb into a fresh root
#   cli      /usr/bin/virdal-cli designs and draws (DXF read by ezdxf, PDF by pdfinfo)
#   man      man -l and man virdal-cli, in English and Russian
#   windows  the desktop entry's Exec line under Xvfb with openbox: the new
#            catalogue in Documents/Вирдал, its message, the design window
#            (screenshots in STATE_DIR/screens)
#   purge    apt-get purge: the root's files as before the install (with the
#            package's dependencies, which stay)
# Exit status 77 (skipped) without root, which the throwaway root needs.
set -euo pipefail
step=$1
build=$(cd "$2" && pwd)
state=$(mkdir -p "$3" && cd "$3" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
chroot_sh=$src/scripts/deb-chroot.sh
root_dir=$state/root
fail() { echo "deb-test.sh $step: $*" >&2; exit 1; }
in_root() { "$chroot_sh" run "$root_dir" "$@"; }
as_designer() { in_root runuser -u designer -- env HOME=/home/designer LANG=C.UTF-8 "$@"; }
deb_file() { cat "$state/deb-name"; }

# What the root holds, for comparing before the install and after the purge:
# every path but the kernel's, the logs, apt's and dpkg's own state and caches
# (they record the install and purge themselves) and the home folders (what
# the designer made there is the designer's).
root_files() {
  in_root bash -c 'find / -xdev \( -path /proc -o -path /dev -o -path /tmp -o -path /run \
      -o -path /var/log -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg \
      -o -path /home -o -path /root -o -path /etc/ld.so.cache -o -path /var/lib/ucf \) -prune -o -print' |
    LC_ALL=C sort
}

case $step in
  build)
    rm -f "$build"/virdal_*_amd64.deb
    (cd "$build" && cpack -G DEB --config CPackConfig.cmake >"$state/cpack.log" 2>&1) ||
      { cat "$state/cpack.log" >&2; fail "cpack"; }
    deb=$(ls "$build"/virdal_*_amd64.deb)
    version=$(sed -n 's/^project(Virdal VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
    [ "$(basename "$deb")" = "virdal_${version}_amd64.deb" ] || fail "name $(basename "$deb")"
    echo "$deb" >"$state/deb-name"
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$state/contents"
    for f in /usr/bin/virdal /usr/bin/virdal-cli /usr/lib/virdal/virdal-mdb-read \
             /usr/lib/virdal/virdal-cli-pictures.so /usr/share/virdal/Shablon.dxf \
             /usr/share/applications/ru.virdal.Virdal.desktop /usr/share/metainfo/ru.virdal.Virdal.metainfo.xml \
             /usr/share/icons/hicolor/48x48/apps/virdal.png /usr/share/icons/hicolor/256x256/apps/virdal.png \
             /usr/share/man/man1/virdal.1.gz /usr/share/man/man1/virdal-cli.1.gz \
             /usr/share/man/ru/man1/virdal.1.gz /usr/share/man/ru/man1/virdal-cli.1.gz \
             /usr/share/doc/virdal/copyright /usr/share/virdal/screenshots/design-window.png \
             /usr/share/virdal/screenshots/drawing.png; do
      grep -qxF "$f" "$state/contents" || fail "$f missing from the package"
    done
    # The system's drafting font, not a copy of its own.
    ! grep -q 'osifont' "$state/contents" || fail "the package carries a copy of osifont"
    depends=$(dpkg-deb -f "$deb" Depends)
    for d in fonts-osifont libqt6widgets6 libqt6sql6-sqlite libc6; do
      [[ $depends == *"$d"* ]] || fail "Depends lacks $d: $depends"
    done
    echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) КБ; Depends: $depends"
    ;;

  lint)
    deb=$(deb_file)
    x=$state/extracted
    rm -rf "$x" && dpkg-deb -x "$deb" "$x"
    desktop-file-validate "$x/usr/share/applications/ru.virdal.Virdal.desktop"
    appstreamcli validate --no-net "$x/usr/share/metainfo/ru.virdal.Virdal.metainfo.xml"
    # The screenshots are pictures of what they say (looked at once; here
    # their size only).
    for p in design-window drawing; do
      size=$(identify -format '%w %h' "$x/usr/share/virdal/screenshots/$p.png")
      read -r w h <<<"$size"
      [ "$w" -ge 600 ] && [ "$h" -ge 400 ] || fail "screenshot $p is $size"
    done
    # lintian: no error; the accepted warnings are listed in the README.
    lintian --tag-display-limit 0 "$deb" >"$state/lintian.txt" 2>&1 || true
    cat "$state/lintian.txt"
    ! grep -q '^E:' "$state/lintian.txt" || fail "lintian errors"
    ;;

  install)
    [ "$(id -u)" -eq 0 ] || { echo "deb-test.sh: the throwaway root needs root" >&2; exit 77; }
    deb=$(deb_file)
    rm -rf "$root_dir"
    mkdir -p "$root_dir/upper/srv" && cp "$deb" "$src/tests/data/sverla.mdb" "$root_dir/upper/srv/"
    apt() { in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o APT::Sandbox::User=root "$@" >>"$state/apt.log" 2>&1 ||
              { cat "$state/apt.log" >&2; fail "apt-get $*"; }; }
    : >"$state/apt.log"
    apt update
    # Installed as a designer installs it, with what it depends on and
    # recommends; then purged once and the root's files noted, so that the
    # last purge is compared with the root as it was with those dependencies
    # but without the package.
    apt install "./srv/$(basename "$deb")"
    apt purge virdal
    root_files >"$state/files-before"
    apt install "./srv/$(basename "$deb")"
    grep -E '^(Get|Need to get|[0-9]+ upgraded)' "$state/apt.log" | tail -3
    in_root dpkg -s virdal | grep -q '^Status: install ok installed' || fail "not installed"
    ;;

  cli)
    home=$root_dir/upper/home/designer
    as_designer bash -c 'cd && mkdir -p drills && cd drills &&
      virdal-cli design --diameter 2,5 --depth 14 && virdal-cli list &&
      virdal-cli draw --id 1 -o d.dxf && virdal-cli draw --id 1 -o d.pdf &&
      virdal-cli import-mdb /srv/sverla.mdb --append --clash renumber 2>&1 | tail -1' 2>&1 | tee "$state/cli.txt"
    grep -q '000.000-01' "$state/cli.txt" || fail "no designation 000.000-01"
    /usr/bin/python3 - "$home/drills/d.dxf" <<'PY'
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
texts = [e.dxf.text for e in doc.modelspace() if e.dxftype() == "TEXT"]
assert any("000.000-01" in t for t in texts), texts[:20]
assert len(doc.modelspace()) > 100, len(doc.modelspace())
PY
    pdfinfo "$home/drills/d.pdf" | grep -q '^Pages: *1$' || fail "the PDF is not one page"
    pdftotext "$home/drills/d.pdf" - | grep -q '000.000-01' || fail "the PDF lacks the designation"
    ;;

  man)
    in_root env MANWIDTH=80 man -l /usr/share/man/man1/virdal-cli.1.gz | grep -q 'virdal-cli - design' || fail "man -l"
    in_root env MANWIDTH=80 man virdal-cli | grep -q 'import-mdb' || fail "man virdal-cli"
    in_root env MANWIDTH=80 man virdal | grep -q -- '--documents' || fail "man virdal"
    in_root env MANWIDTH=80 man -L ru virdal-cli | grep -q 'проектирование' || fail "man -L ru virdal-cli"
    in_root env MANWIDTH=80 man -L ru virdal | grep -q 'Вирдал' || fail "man -L ru virdal"
    ;;

  windows)
    home=$root_dir/upper/home/designer
    screens=$state/screens
    rm -rf "$screens" && mkdir -p "$screens"
    exec_line=$(in_root sed -n 's/^Exec=//p' /usr/share/applications/ru.virdal.Virdal.desktop)
    [ "$exec_line" = "virdal --documents" ] || fail "Exec=$exec_line"
    # The designer's documents folder as xdg-user-dirs names it on a Russian desktop.
    docs=$home/Документы
    in_root bash -c 'cd /home/designer && rm -rf Документы Documents && mkdir -p .config &&
      echo "XDG_DOCUMENTS_DIR=\"\$HOME/Документы\"" >.config/user-dirs.dirs &&
      chown -R designer:designer /home/designer'
    # Started from / as a menu starts it; the catalogue must not land there.
    as_designer env EXEC="$exec_line" bash -c '
      cd /
      Xvfb :7 -screen 0 1280x1024x24 -nolisten tcp >/tmp/xvfb.log 2>&1 & xvfb=$!
      export DISPLAY=:7
      for i in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
      openbox >/tmp/openbox.log 2>&1 &
      sleep 1
      $EXEC >/tmp/virdal.log 2>&1 & program=$!
      # The screen; a dialog by its own window (xwd of the root shows a
      # window of another visual, as Qt gives the message box, black).
      shot() { if [ -n "${2:-}" ]; then xwd -silent -id "$2" -out "$HOME/$1.xwd"; else xwd -silent -root -out "$HOME/$1.xwd"; fi; }
      for i in $(seq 100); do
        [ -f "$HOME/Документы/Вирдал/sverla.db" ] && break
        sleep 0.2
      done
      sleep 2
      box=$(xdotool search --onlyvisible --name "^Вирдал$" 2>/dev/null | tail -1)
      [ -z "$box" ] || shot new-catalogue "$box"
      # The new catalogue'"'"'s message is answered; the design window follows the splash.
      xdotool key Return; sleep 0.5; xdotool key Return
      for i in $(seq 100); do xdotool search --name "^Проектирование сверла( — .*)?$" >/dev/null 2>&1 && break; sleep 0.2; done
      sleep 1; shot design-window
      xdotool search --name "^Проектирование сверла( — .*)?$" >"$HOME/design-window.id" || true
      kill $program 2>/dev/null || true; wait $program 2>/dev/null || true
      # With the setting Database, the menu entry opens that catalogue instead.
      mkdir -p "$HOME/.config/Virdal" "$HOME/shared"
      printf "[General]\nDatabase=%s\n" "$HOME/shared/drills.db" >"$HOME/.config/Virdal/Virdal.conf"
      $EXEC >>/tmp/virdal.log 2>&1 & program=$!
      for i in $(seq 100); do [ -f "$HOME/shared/drills.db" ] && break; sleep 0.2; done
      kill $program 2>/dev/null || true; wait $program 2>/dev/null || true
      rm -f "$HOME/.config/Virdal/Virdal.conf"
      kill %2 2>/dev/null || true; kill $xvfb 2>/dev/null || true
      cat /tmp/virdal.log >"$HOME/virdal.log"
    '
    for shot in new-catalogue design-window; do
      [ ! -f "$home/$shot.xwd" ] || convert "xwd:$home/$shot.xwd" "$screens/$shot.png"
    done
    [ -f "$docs/Вирдал/sverla.db" ] || fail "no catalogue in ~/Документы/Вирдал ($(ls -R "$home" | head -20))"
    [ ! -e "$home/Documents" ] || fail "a folder Documents was made beside Документы"
    [ ! -e "$root_dir/upper/sverla.db" ] || fail "a catalogue was made in /"
    [ ! -e "$root_dir/upper/usr/bin/sverla.db" ] || fail "a catalogue was made in the program's folder"
    [ -f "$screens/new-catalogue.png" ] || fail "no message about the new catalogue"
    [ -f "$home/shared/drills.db" ] || fail "the catalogue of the setting Database was not opened"
    [ "$(ls "$docs/Вирдал")" = "$(printf 'sverla.db\nsverla.db-shm\nsverla.db-wal')" ] ||
      [ "$(ls "$docs/Вирдал")" = "sverla.db" ] || fail "Документы/Вирдал holds $(ls "$docs/Вирдал")"
    [ -s "$home/design-window.id" ] || fail "no design window (screens in $screens; log: $(cat "$home/virdal.log"))"
    echo "screens: $screens"
    ;;

  purge)
    in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y purge virdal >"$state/purge.log" 2>&1 ||
      { cat "$state/purge.log" >&2; fail "apt-get purge"; }
    in_root dpkg -s virdal >/dev/null 2>&1 && fail "still known to dpkg after the purge"
    root_files >"$state/files-after"
    if ! diff -u "$state/files-before" "$state/files-after" >"$state/files.diff"; then
      cat "$state/files.diff" >&2
      fail "the purge left files behind or took some away"
    fi
    echo "the root's $(wc -l <"$state/files-after") paths as before the install"
    ;;

  *)
    echo "usage: deb-test.sh build|lint|install|cli|man|windows|purge BUILD_DIR STATE_DIR" >&2
    exit 2
    ;;
esac
