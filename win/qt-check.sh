#!/usr/bin/env bash
# The Windows toolchain check (tests/win/qt) on the cross-built Qt prefix.
# Exit status 77 (a skipped test) while the prefix is not built.
#   qt-check.sh build SOURCE_DIR BUILD_DIR
#   qt-check.sh run STATE_FILE BUILD_DIR offscreen|windows
# (offscreen in the Wine prefix of STATE_FILE; windows in a prefix of its own)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command=$1
skip() {
  echo "Qt для Windows ещё не собран ($1): scripts/build-qt-mingw.sh собирает его, с libpq и OpenSSL (на 2 ядрах около 40 минут)" >&2
  exit 77
}

case "$command" in
  build)
    src=$2
    out=$3
    prefix=$("$src/scripts/build-qt-mingw.sh" --prefix) || skip "$prefix"
    # A build made on another prefix (an older one) starts afresh.
    if [ -f "$out/CMakeCache.txt" ] && ! grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$prefix" "$out/CMakeCache.txt"; then
      rm -rf "$out"
    fi
    cmake -S "$src/tests/win/qt" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$out"
    ;;
  run)
    state=$2
    out=$3
    platform=$4
    exe=$out/deploy/qt-toolchain-check.exe
    [ -f "$exe" ] || skip "нет $exe"
    # Wine hands no QT_* variables to Windows programs, and QtTest writes to
    # the debugger rather than to a console Wine does not show: the platform
    # goes on the command line, the results to a file.
    results=$out/results-$platform.txt
    rm -f "$results"
    args=(-platform "$platform" -o "Z:$(echo "$results" | tr / '\\'),txt")
    status=0
    case "$platform" in
      offscreen) "$here/wine-run.sh" "$state" 240 "$exe" "${args[@]}" || status=$? ;;
      windows)
        # A real desktop: Wine's X11 driver on a virtual display, in a Wine
        # prefix of its own, since the shared one has its desktop without a
        # display already and other tests run in it meanwhile.
        command -v xvfb-run >/dev/null || { echo "нет xvfb-run (пакет xvfb)" >&2; exit 1; }
        desktop_state=$out/wine-prefix-windows.path
        VIRDAL_WINE_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
          "$1/wine-prefix.sh" setup "$2" >/dev/null || exit 1
          status=0
          "$1/wine-run.sh" "$2" 240 "${@:3}" || status=$?
          "$1/wine-prefix.sh" cleanup "$2" || true
          exit $status' _ "$here" "$desktop_state" "$exe" "${args[@]}" || status=$?
        ;;
      *) echo "платформа: offscreen или windows" >&2; exit 2 ;;
    esac
    cat "$results" 2>/dev/null || echo "нет результатов: $results" >&2
    [ -s "$results" ] || status=1
    exit "$status"
    ;;
  *)
    echo "вызов: qt-check.sh build SOURCE_DIR BUILD_DIR | run STATE_FILE BUILD_DIR offscreen|windows" >&2
    exit 2
    ;;
esac
