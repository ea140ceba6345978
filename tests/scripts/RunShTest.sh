#!/usr/bin/env bash
# ./run.sh where no windows can open, on the programs already built: the job
# without windows when DISPLAY names no X server that answers, and when no
# DISPLAY is set; the sample drill designed once however often it runs; and
# ./run.sh's packages, which leave out what only the tests need.
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cli="$build/virdal-cli"
drills() { "$cli" --db "$work/sverla.db" list | wc -l; }

# A display number no X server has.
n=150
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
headless() {
  (cd "$work" && env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" VIRDAL_SKIP_SETUP=1 \
    VIRDAL_BUILD_DIR="$build" bash "$src/run.sh")
}

# The program itself says why and ends with status 3, not with an abort.
status=0
(cd "$work" && ulimit -c 0 && env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=":$n" \
  "$build/virdal" --db x.db) 2>"$work/err" || status=$?
[ "$status" -eq 3 ] || fail "virdal с дисплеем без X-сервера: статус $status; $(cat "$work/err")"
grep -q "нет связи с дисплеем :$n" "$work/err" || fail "сообщение virdal: $(cat "$work/err")"

# First run: the sample drill designed and drawn.
headless DISPLAY=":$n" >"$work/out" 2>"$work/err" || fail "первый запуск: $(cat "$work/err")"
grep -q "Дисплей не отвечает" "$work/err" || fail "первый запуск: $(cat "$work/err")"
id=$(sed -n 's/^id=//p' "$work/out")
[ -n "$id" ] || fail "первый запуск не назвал сверло: $(cat "$work/out")"
for f in "sverlo-$id.pdf" "sverlo-$id.dxf"; do
  [ -s "$work/$f" ] || fail "первый запуск не записал $f"
done
[ "$(drills)" -eq 1 ] || fail "после первого запуска в каталоге $(drills) сверл"
rm -f "$work"/sverlo-*

# Again, and once without any DISPLAY: the same drill drawn, none added.
again() {
  headless "$@" >"$work/out" 2>"$work/err" || fail "повторный запуск ($*): $(cat "$work/err")"
  [ "$(sed -n 's/^id=//p' "$work/out")" = "$id" ] || fail "повторный запуск ($*): $(cat "$work/out")"
  [ -s "$work/sverlo-$id.pdf" ] && [ -s "$work/sverlo-$id.dxf" ] || fail "повторный запуск ($*): нет чертежа"
  [ "$(drills)" -eq 1 ] || fail "после повторного запуска ($*) в каталоге $(drills) сверл"
}
again DISPLAY=":$n"
again -u DISPLAY
grep -q "Нет дисплея" "$work/err" || fail "запуск без DISPLAY: $(cat "$work/err")"

# ./run.sh installs what building and running need; the tests' own tools
# come with ./test.sh only.
runs=$("$src/scripts/install-deps.sh" run --list)
tests=$("$src/scripts/install-deps.sh" all --list)
for p in wine wine64 g++-mingw-w64-x86-64 clang-14 postgresql; do
  ! grep -qx "$p" <<<"$runs" || fail "./run.sh ставит $p"
  grep -qx "$p" <<<"$tests" || fail "./test.sh не ставит $p"
done
for p in qt6-base-dev qt6-translations-l10n libdxflib-dev mdbtools-dev cmake; do
  grep -qx "$p" <<<"$runs" || fail "./run.sh не ставит $p"
done
echo "run.sh: OK"
