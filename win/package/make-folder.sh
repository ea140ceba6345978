#!/usr/bin/env bash
# The folder the Windows program runs from, as the installer lays it out:
# the programs, the DLLs they load (Qt, the MinGW runtime), Qt's plugins for
# the screen (windows), for work without one (offscreen), for SQLite, for
# PostgreSQL (with libpq, libssl and libcrypto beside it) and for
# the native look, the engine's template Shablon.dxf, the drafting font, the
# fonts the offscreen platform draws with, Qt's Russian texts and the
# licences. Binaries are stripped of their debugging symbols.
#   make-folder.sh PREFIX SOURCE_DIR DEST PROGRAM.exe...
set -euo pipefail
prefix=$1
src=$2
dest=$3
shift 3
mingw=x86_64-w64-mingw32

rm -rf "$dest"
"$src/win/deploy-qt.sh" \
  --plugins "platforms/qwindows.dll platforms/qoffscreen.dll sqldrivers/qsqlite.dll sqldrivers/qsqlpsql.dll styles/qwindowsvistastyle.dll" \
  --fonts "DejaVuSans.ttf DejaVuSans-Bold.ttf" \
  "$prefix" "$dest" "$@"
cp "$src/assets/Shablon.dxf" "$src/assets/fonts/osifont.ttf" "$dest/"
mkdir -p "$dest/translations"
qm=/usr/share/qt6/translations/qtbase_ru.qm
[ -f "$qm" ] || { echo "make-folder.sh: нет $qm (пакет qt6-translations-l10n)" >&2; exit 1; }
cp "$qm" "$dest/translations/"

# Licences: the program's libraries (from their Debian sources), the drafting
# font, the MinGW runtime and the DejaVu fonts where the system has them.
mkdir -p "$dest/licenses"
cp -r "$prefix/share/licenses/." "$dest/licenses/"
mkdir -p "$dest/licenses/osifont"
cp "$src/assets/fonts/osifont-copyright.txt" "$src/assets/fonts/GPL-3.txt" "$dest/licenses/osifont/"
for doc in gcc-mingw-w64-base mingw-w64-common fonts-dejavu-core; do
  if [ -f "/usr/share/doc/$doc/copyright" ]; then
    mkdir -p "$dest/licenses/$doc"
    cp "/usr/share/doc/$doc/copyright" "$dest/licenses/$doc/"
  fi
done

find "$dest" \( -iname '*.exe' -o -iname '*.dll' \) -exec "$mingw-strip" --strip-unneeded {} +
