#!/usr/bin/env bash
# libpq, PostgreSQL's client library, with OpenSSL for its TLS, cross-built
# for 64-bit Windows with MinGW-w64 from Debian's own source packages, into a
# prefix in the cache folder that later builds reuse (scripts/build-qt-mingw.sh
# builds Qt's PostgreSQL driver on it):
#   build-pq-mingw.sh            builds the prefix if it is missing; prints its path
#   build-pq-mingw.sh --prefix   prints the path; exit status 1 when not built yet
# The prefix is named by the PostgreSQL, OpenSSL and MinGW versions and a hash
# of the options, the recipe's number and the toolchain file. The source
# versions are the newest that the machine's Debian release has in full on
# its mirror.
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
fetch=$repo/scripts/debian-source.sh

die() { echo "build-pq-mingw.sh: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }

command -v $mingw-gcc-posix >/dev/null || die "нет MinGW-w64 (gcc-mingw-w64-x86-64)"
mingw_version="$(installed gcc-mingw-w64-x86-64-posix) $(installed mingw-w64-x86-64-dev)"
gcc_major=$($mingw-gcc-posix -dumpversion | cut -d. -f1 | cut -d- -f1)

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
own_apt=$cache/apt/$codename

# Bumped whenever the recipe below changes in effect; the toolchain counts by
# its contents.
recipe=1
openssl_options=(mingw64 shared no-tests)
pg_options=(--with-ssl=openssl --without-readline --without-zlib --without-icu --without-ldap
  --without-gssapi --disable-nls)
inputs=$(sha256sum <"$toolchain" | cut -c1-16)

key_for() {   # key_for PG_VERSION OPENSSL_VERSION
  printf '%s\n' "$1" "$2" "$mingw_version" "${openssl_options[*]}" "${pg_options[*]}" "$recipe" "$inputs" \
    | sha256sum | cut -c1-12
}
prefix_for() {
  echo "$cache/mingw-pq-${1%%-*}-openssl-${2%%-*}-gcc${gcc_major}-$(key_for "$1" "$2")"
}

# A prefix built by this very recipe is reused whatever versions the mirror
# offers now (the newest such prefix), so that a rebuild needs no network.
built=
for d in "$cache"/mingw-pq-*-gcc"$gcc_major"-*; do
  [ -f "$d/virdal-prefix.txt" ] || continue
  pv=$(sed -n 's/^postgresql-15 \([0-9]\)/\1/p' "$d/virdal-prefix.txt")
  ov=$(sed -n 's/^openssl \([0-9]\)/\1/p' "$d/virdal-prefix.txt")
  [ "$d" = "$(prefix_for "$pv" "$ov")" ] && built=$(printf '%s\n' "$built" "$d" | sort -V | tail -1)
done

if [ "${1:-}" = --prefix ]; then
  [ -n "$built" ] || { echo "$cache/mingw-pq-(не собран)"; exit 1; }
  echo "$built"
  exit 0
fi
[ $# -eq 0 ] || die "вызов: build-pq-mingw.sh [--prefix]"
if [ -n "$built" ]; then
  echo "$built"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/.lock-pq"
flock 9

work=$(mktemp -d "$cache/work-pq.XXXXXX")
log=$work/log
mkdir -p "$log" "$work/src"
run() {
  local name=$1
  shift
  if ! "$@" >"$log/$name.log" 2>&1; then
    tail -n 60 "$log/$name.log" >&2
    die "шаг $name не удался; журнал: $log/$name.log"
  fi
}
started=$(date +%s)
step_start=$started
report() {
  local now
  now=$(date +%s)
  printf '%-28s %5d s\n' "$1" $((now - step_start)) | tee -a "$work/times" >&2
  step_start=$now
}
get() {   # get NAME DIR: prints the version unpacked
  "$fetch" "$own_apt" get "$1" "$work/src/$2" 2>"$log/get-$2.log" \
    || { cat "$log/get-$2.log" >&2; die "исходники $1 не получены"; }
}
run apt-own "$fetch" "$own_apt" update
echo "libpq и OpenSSL для Windows собираются ($jobs заданий; на 2 ядрах около 10 минут)" >&2
openssl_version=$(get openssl openssl)
pg_version=$(get postgresql-15 postgresql)
report sources
prefix=$(prefix_for "$pg_version" "$openssl_version")
if [ -f "$prefix/virdal-prefix.txt" ]; then   # built by another run meanwhile
  rm -rf "$work"
  echo "$prefix"
  exit 0
fi
rm -rf "$prefix"
mkdir -p "$prefix"

# OpenSSL: libcrypto-3-x64.dll and libssl-3-x64.dll with their import
# libraries and headers. The folders compiled into the libraries (settings,
# engines, modules) are Windows folders only administrators may write to,
# never a path of the build machine, which on Windows would name a folder of
# the current drive that any user may create.
mkdir -p "$work/build/openssl"
run openssl-configure sh -c "cd '$work/build/openssl' && CC=gcc-posix CXX=g++-posix \
  perl '$work/src/openssl/Configure' ${openssl_options[*]} --cross-compile-prefix=$mingw- \
  '--prefix=C:/Program Files/OpenSSL' --openssldir=ssl --libdir=lib"
run openssl-build make -C "$work/build/openssl" -j"$jobs" build_libs
mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include/openssl"
cp "$work/build/openssl/"lib{crypto,ssl}-3-x64.dll "$prefix/bin/"
cp "$work/build/openssl/"lib{crypto,ssl}.dll.a "$prefix/lib/"
cp "$work/src/openssl/include/openssl/"*.h "$work/build/openssl/include/openssl/"*.h "$prefix/include/openssl/"
report openssl

# libpq only: PostgreSQL's own build for the client library and its headers.
# Its one compiled-in folder, of pg_service.conf, is a Windows folder too.
mkdir -p "$work/build/postgresql"
run pg-configure sh -c "cd '$work/build/postgresql' && '$work/src/postgresql/configure' \
  --host=$mingw CC=$mingw-gcc-posix CPPFLAGS='-I$prefix/include' LDFLAGS='-L$prefix/lib' \
  --prefix='$prefix' '--sysconfdir=C:/Program Files/PostgreSQL/etc' ${pg_options[*]}"
run pg-include make -C "$work/build/postgresql/src/include" -j"$jobs"
run pg-common make -C "$work/build/postgresql/src/common" -j"$jobs"
run pg-port make -C "$work/build/postgresql/src/port" -j"$jobs"
run pg-libpq make -C "$work/build/postgresql/src/interfaces/libpq" -j"$jobs"
run pg-install-libpq make -C "$work/build/postgresql/src/interfaces/libpq" install
run pg-install-include make -C "$work/build/postgresql/src/include" install
# The DLL belongs in bin/ alone; libpq.pc would name this build's folders.
rm -rf "$prefix/lib/libpq.dll" "$prefix/lib/pkgconfig"
report libpq

mkdir -p "$prefix/share/licenses/openssl" "$prefix/share/licenses/postgresql"
cp "$work/src/openssl/debian/copyright" "$prefix/share/licenses/openssl/copyright"
cp "$work/src/openssl/LICENSE.txt" "$prefix/share/licenses/openssl/"
cp "$work/src/postgresql/debian/copyright" "$prefix/share/licenses/postgresql/copyright"
# (Windows folds case: COPYRIGHT and copyright would be one file.)
cp "$work/src/postgresql/COPYRIGHT" "$prefix/share/licenses/postgresql/LICENSE.txt"

times >"$work/cpu"
{
  echo "# libpq and OpenSSL for x86_64-w64-mingw32, built by scripts/build-pq-mingw.sh"
  echo "postgresql-15 $pg_version"
  echo "openssl $openssl_version"
  echo "mingw-w64 $mingw_version"
  echo "openssl options: ${openssl_options[*]}"
  echo "postgresql options: ${pg_options[*]}"
  echo "jobs $jobs of $cores cores; $(( $(date +%s) - started )) s in all, $(tail -1 "$work/cpu" | awk '{
    split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }') s of CPU"
  cat "$work/times"
} >"$prefix/virdal-prefix.txt.new"
mv "$prefix/virdal-prefix.txt.new" "$prefix/virdal-prefix.txt"
[ "${VIRDAL_KEEP_WORK:-}" = 1 ] || rm -rf "$work"
echo "$prefix"
