#!/usr/bin/env bash
# Puts Windows programs built on the cross-built prefix into one folder with
# everything they load: the DLLs they and Qt's plugins import (from the
# prefix and the MinGW runtime), the plugins (platforms, sqldrivers, styles,
# ...), qt.conf, Qt's Russian translation, and the fonts the offscreen
# platform draws with.
#   deploy-qt.sh [--plugins "platforms/qwindows.dll ..."] [--fonts "DejaVuSans.ttf ..."]
#                PREFIX DEST PROGRAM.exe...
# Without --plugins every plugin of the prefix goes; without --fonts every
# DejaVu Sans face.
set -euo pipefail
plugins=
fonts=
while [ $# -gt 0 ]; do
  case "$1" in
    --plugins) plugins=$2; shift 2 ;;
    --fonts) fonts=$2; shift 2 ;;
    *) break ;;
  esac
done
prefix=$1
dest=$2
shift 2
mingw=x86_64-w64-mingw32
objdump=$mingw-objdump
runtime_dir=$(dirname "$($mingw-g++-posix -print-libgcc-file-name)")
search=("$prefix/bin" "$runtime_dir" "/usr/$mingw/lib")

mkdir -p "$dest"
for program in "$@"; do cp -f "$program" "$dest/"; done
if [ -z "$plugins" ]; then
  [ -d "$prefix/plugins" ] && cp -rf "$prefix/plugins/." "$dest/"
else
  for p in $plugins; do
    [ -f "$prefix/plugins/$p" ] || { echo "deploy-qt.sh: нет модуля Qt $p" >&2; exit 1; }
    mkdir -p "$dest/$(dirname "$p")"
    cp -f "$prefix/plugins/$p" "$dest/$p"
  done
fi

# Qt looks for its plugins, translations and fonts beside the program.
cat >"$dest/qt.conf" <<'EOF'
[Paths]
Prefix = .
Libraries = .
Plugins = .
Translations = translations
EOF
# Qt's Russian texts (standard buttons, file and print dialogs): the prefix's
# own, else the system's (a .qm file is the same on every platform).
mkdir -p "$dest/translations"
for qm in qtbase_ru.qm; do
  for dir in "$prefix/translations" /usr/share/qt6/translations; do
    if [ -f "$dir/$qm" ]; then cp -f "$dir/$qm" "$dest/translations/"; break; fi
  done
  [ -f "$dest/translations/$qm" ] || echo "deploy-qt.sh: нет перевода Qt $qm (пакет qt6-translations-l10n)" >&2
done
mkdir -p "$dest/fonts"
dejavu=/usr/share/fonts/truetype/dejavu
if [ -z "$fonts" ]; then
  for f in "$dejavu"/DejaVuSans*.ttf; do [ -f "$f" ] && cp -f "$f" "$dest/fonts/"; done
else
  for f in $fonts; do cp -f "$dejavu/$f" "$dest/fonts/"; done
fi

# The DLL closure: every import found in the search folders, recursively;
# the system's own DLLs are not found there and stay out.
declare -A seen
queue=()
while IFS= read -r -d '' f; do queue+=("$f"); done < <(find "$dest" -iname '*.exe' -print0 -o -iname '*.dll' -print0)
while [ ${#queue[@]} -gt 0 ]; do
  pe=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    for dir in "${search[@]}"; do
      found=$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null)
      if [ -n "$found" ]; then
        cp -f "$found" "$dest/"
        queue+=("$dest/$(basename "$found")")
        break
      fi
    done
  done < <("$objdump" -p "$pe" | sed -n 's/^\s*DLL Name: //p')
done
