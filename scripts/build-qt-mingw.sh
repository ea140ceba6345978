#!/usr/bin/env bash
# Qt 6 (qtbase) and the libraries the program needs, cross-built for 64-bit
# Windows with MinGW-w64 from Debian's own source packages, into one prefix in
# a cache folder outside the repository that later builds reuse:
#   build-qt-mingw.sh            builds the prefix if it is missing; prints its path
#   build-qt-mingw.sh --prefix   prints the path; exit status 1 when not built yet
# The prefix is named by the Qt, SQLite and MinGW versions and a hash of
# everything else that goes into it (configure options, recipes, and the
# libpq prefix of scripts/build-pq-mingw.sh, built first when missing, that
# Qt's PostgreSQL driver is built on and whose DLLs the prefix takes in).
#   VIRDAL_CACHE  the cache folder (default ~/.cache/virdal)
#   VIRDAL_JOBS   parallel compile jobs (default: the cores, at most 8)
#   VIRDAL_KEEP_WORK=1 keeps the sources and build trees after success
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${VIRDAL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/virdal}
cores=$(nproc)
jobs=${VIRDAL_JOBS:-$((cores < 8 ? cores : 8))}
mingw=x86_64-w64-mingw32
toolchain=$repo/cmake/mingw-w64.cmake
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake

die() { echo "build-qt-mingw.sh: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }

# The host Qt tools (moc, rcc, uic) must be the very version being built.
qt_version=$(installed qt6-base-dev-tools)
[ -n "$qt_version" ] || die "нет пакета qt6-base-dev-tools (deps/test/win-qt.txt)"
[ "$(installed qt6-base-dev)" = "$qt_version" ] \
  || die "версии qt6-base-dev ($(installed qt6-base-dev)) и qt6-base-dev-tools ($qt_version) различаются"
sqlite_version=$(dpkg-query -W -f='${source:Version}' libsqlite3-0 2>/dev/null || true)
[ -n "$sqlite_version" ] || die "нет пакета libsqlite3-0"
command -v $mingw-g++-posix >/dev/null || die "нет MinGW-w64 (g++-mingw-w64-x86-64)"
mingw_version="$(installed g++-mingw-w64-x86-64-posix) $(installed mingw-w64-x86-64-dev)"
gcc_major=$($mingw-gcc-posix -dumpversion | cut -d. -f1 | cut -d- -f1)

# Only what the program and its tests use: Core, Gui, Widgets, Sql (the SQLite
# driver on sqlite3.dll, the library the program calls too, and the
# PostgreSQL driver on libpq.dll with its OpenSSL), PrintSupport,
# Test; the windows and offscreen platforms. There is no wintab for MinGW, so
# no tablet events.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF
  -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON
  -DFEATURE_sql_odbc=OFF -DFEATURE_sql_psql=ON -DFEATURE_sql_mysql=OFF
  -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=ON -DFEATURE_png=ON -DFEATURE_system_png=ON
  -DFEATURE_freetype=ON -DFEATURE_system_freetype=ON
  -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_pcre2=ON -DFEATURE_system_pcre2=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF
  -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
)
# Bumped whenever a library's recipe below changes; the toolchain and the
# recipes in win/deps/ (every file there) count by their contents.
recipe=4
# libpq: with --prefix only looked up, otherwise built when missing.
if [ "${1:-}" = --prefix ]; then
  pq=$("$repo/scripts/build-pq-mingw.sh" --prefix) || { echo "$cache/mingw-qt-(нет libpq: $pq)"; exit 1; }
else
  pq=$("$repo/scripts/build-pq-mingw.sh") || die "libpq для Windows не собран"
fi
inputs=$(find "$repo/win/deps" -type f | LC_ALL=C sort | xargs cat "$toolchain" | sha256sum | cut -c1-16)
key=$(printf '%s\n' "$qt_version" "$sqlite_version" "$mingw_version" "${qt_options[*]}" "$recipe" "$inputs" "$(basename "$pq")" \
  | sha256sum | cut -c1-12)
prefix=$cache/mingw-qt-${qt_version%%+*}-sqlite-${sqlite_version%%-*}-gcc${gcc_major}-$key
manifest=$prefix/virdal-prefix.txt

if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  [ -f "$manifest" ]
  exit
fi
[ $# -eq 0 ] || die "вызов: build-qt-mingw.sh [--prefix]"

if [ -f "$manifest" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/.lock-$key"
flock 9
if [ -f "$manifest" ]; then   # built by another run meanwhile
  echo "$prefix"
  exit 0
fi

work=$cache/work-$key
log=$work/log
echo "Qt для Windows и библиотеки собираются в $prefix ($jobs заданий; на 2 ядрах около 30 минут)" >&2
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work/src" "$log"
started=$(date +%s)
step_start=$started
report() {
  local now
  now=$(date +%s)
  printf '%-28s %5d s\n' "$1" $((now - step_start)) | tee -a "$work/times" >&2
  step_start=$now
}
# Runs a step with its output in a log file; on failure shows the log's end.
run() {
  local name=$1
  shift
  if ! "$@" >"$log/$name.log" 2>&1; then
    tail -n 60 "$log/$name.log" >&2
    die "шаг $name не удался; журнал: $log/$name.log"
  fi
}
cross_cmake() {
  local name=$1 src=$2
  shift 2
  run "$name-configure" cmake -G Ninja -S "$src" -B "$work/build/$name" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release "$@"
  run "$name-build" cmake --build "$work/build/$name" -j"$jobs"
  run "$name-install" cmake --install "$work/build/$name"
}

# Sources, by name, from the machine's own Debian release; mdbtools 1.0.1
# from trixie (the release's own mdbtools source is not on the mirrors).
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
own_apt=$cache/apt/$codename
trixie_apt=$cache/apt/trixie
fetch=$repo/scripts/debian-source.sh
run apt-own "$fetch" "$own_apt" update
run apt-trixie "$fetch" "$trixie_apt" update trixie
declare -A got
get() {   # get STATE NAME[=VERSION] DIR
  local v
  v=$("$fetch" "$1" get "$2" "$work/src/$3" 2>"$log/get-$3.log") \
    || { cat "$log/get-$3.log" >&2; die "исходники $2 не получены"; }
  got[$3]=$v
}
get "$own_apt" "qt6-base=$qt_version" qtbase
get "$own_apt" "sqlite3=$sqlite_version" sqlite3
get "$own_apt" zlib zlib
get "$own_apt" libpng1.6 libpng
get "$own_apt" freetype freetype
get "$own_apt" dxflib dxflib
get "$trixie_apt" mdbtools mdbtools
report "sources"

cross_cmake zlib "$repo/win/deps/zlib" -DZLIB_SOURCE="$work/src/zlib" \
  -DZLIB_VERSION="$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$work/src/zlib/zlib.h")"
report zlib

cross_cmake libpng "$work/src/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON
report libpng

cross_cmake freetype "$work/src/freetype" -DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
report freetype

cross_cmake iconv "$repo/win/deps/iconv"
cross_cmake libmdb "$repo/win/deps/libmdb" -DMDB_SOURCE="$work/src/mdbtools" \
  -DMDB_VERSION="${got[mdbtools]%%-*}"
cross_cmake dxflib "$repo/win/deps/dxflib" -DDXFLIB_SOURCE="$work/src/dxflib" \
  -DDXFLIB_VERSION="${got[dxflib]%%-*}"
report "iconv, libmdb, dxflib"

# SQLite as one DLL, sqlite3.dll, for Qt's SQLite driver and the program
# alike (the program calls SQLite on the driver's connection, so both must be
# the same library): the amalgamation made from Debian's sqlite3 source (by
# its own build, on the host), compiled for Windows.
mkdir -p "$work/build/sqlite3"
run sqlite3-configure sh -c "cd '$work/build/sqlite3' && '$work/src/sqlite3/configure' --disable-tcl"
run sqlite3-amalgamation make -C "$work/build/sqlite3" sqlite3.c
mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include"
run sqlite3-dll $mingw-gcc-posix -O2 -shared -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA \
  -o "$prefix/bin/sqlite3.dll" "$work/build/sqlite3/sqlite3.c" -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a"
cp "$work/build/sqlite3/sqlite3.h" "$prefix/include/"
report "sqlite3.dll"

# libpq, libssl and libcrypto with their headers and licences, from their
# own prefix: the driver is built on them, and the program's folder takes
# their DLLs from here as it takes Qt's.
cp -r "$pq/bin" "$pq/lib" "$pq/include" "$pq/share" "$prefix/"
report "libpq (copied)"

cross_cmake qtbase "$work/src/qtbase" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
  "${qt_options[@]}"
report qtbase

# The licences of what goes into the program, for its installer.
for n in qtbase sqlite3 zlib libpng freetype dxflib mdbtools; do
  mkdir -p "$prefix/share/licenses/$n"
  cp "$work/src/$n/debian/copyright" "$prefix/share/licenses/$n/copyright"
done
cp "$work/src/qtbase/LICENSES/"*.txt "$prefix/share/licenses/qtbase/"

times >"$work/cpu"   # this shell's and its children's CPU time
{
  echo "# Qt and libraries for x86_64-w64-mingw32, built by scripts/build-qt-mingw.sh"
  echo "qt6-base $qt_version (host tools $qt_version)"
  for n in sqlite3 zlib libpng freetype dxflib mdbtools; do echo "$n ${got[$n]}"; done
  echo "iconv: the program's own (win/deps/iconv)"
  grep -E '^(postgresql-15|openssl) [0-9]' "$pq/virdal-prefix.txt"
  echo "libpq prefix $pq"
  echo "mingw-w64 $mingw_version"
  echo "qt options: ${qt_options[*]}"
  echo "jobs $jobs of $cores cores; $(( $(date +%s) - started )) s in all, $(tail -1 "$work/cpu" | awk '{
    split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }') s of CPU"
  cat "$work/times"
} >"$prefix/virdal-prefix.txt.new"
mv "$prefix/virdal-prefix.txt.new" "$manifest"
[ "${VIRDAL_KEEP_WORK:-}" = 1 ] || rm -rf "$work"
echo "$prefix"
