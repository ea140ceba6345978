#!/usr/bin/env bash
# Cross-builds the whole program for Windows on the cached Qt prefix
# (scripts/build-qt-mingw.sh) into BUILD_DIR: BUILD_DIR/program/ (the folder
# the program runs from), BUILD_DIR/Virdal-VERSION-setup.exe (its installer)
# and the window test virdal-window-check.exe.
#   build-program.sh SOURCE_DIR BUILD_DIR
# Exit status 77 (a skipped test) while the prefix is not built.
set -euo pipefail
src=$(cd "$1" && pwd)
out=$2
prefix=$("$src/scripts/build-qt-mingw.sh" --prefix) || {
  echo "Qt для Windows ещё не собран ($prefix): scripts/build-qt-mingw.sh собирает его, с libpq и OpenSSL (на 2 ядрах около 40 минут)" >&2
  exit 77
}
# A build made on another prefix (an older one) starts afresh.
if [ -f "$out/CMakeCache.txt" ] && ! grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$prefix" "$out/CMakeCache.txt"; then
  rm -rf "$out"
fi
jobs=${VIRDAL_JOBS:-$(nproc)}
[ "$jobs" -le 8 ] || jobs=8
started=$(date +%s)
cmake -S "$src" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >"$out.configure.log" 2>&1 \
  || { cat "$out.configure.log" >&2; exit 1; }
cmake --build "$out" -j"$jobs" --target virdal-installer virdal-window-check
ls -l "$out"/Virdal-*-setup.exe
echo "Windows build: $(( $(date +%s) - started )) s"
