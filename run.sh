#!/usr/bin/env bash
# Installs what building and running need (scripts/install-deps.sh run),
# builds into build/ and starts the program on the catalogue ./sverla.db.
# Without a display (none set, or one that does not answer) it does the main
# job headless: the sample drill (hole 2,5 × 14 mm) is designed into
# ./sverla.db once, and its drawing is written; a later run draws the sample
# drill already there.
# VIRDAL_BUILD_DIR names another build folder, as for scripts/build.sh;
# VIRDAL_SKIP_SETUP=1 runs the programs already built there, installing and
# building nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${VIRDAL_BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$here/$build" ;; esac
if [ "${VIRDAL_SKIP_SETUP:-}" != 1 ]; then
  "$here/scripts/install-deps.sh" run
  "$here/scripts/build.sh"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/virdal" ]; then
  [ $# -eq 0 ] && set -- --db sverla.db
  status=0
  "$build/virdal" "$@" || status=$?
  # 3: no window system answered; any other status is the program's own end.
  [ "$status" -eq 3 ] || exit "$status"
  echo "Дисплей не отвечает: окна не открываются, выполняется работа без окон." >&2
else
  echo "Нет дисплея: окна не открываются, выполняется работа без окон." >&2
fi
cli="$build/virdal-cli"
out=$("$cli" --db sverla.db design --diameter 2,5 --depth 14 --reuse)
echo "$out"
id=$(echo "$out" | sed -n 's/^id=//p')
"$cli" --db sverla.db draw --id "$id" -o "sverlo-$id.pdf"
"$cli" --db sverla.db draw --id "$id" -o "sverlo-$id.dxf"
echo "Чертёж сверла записан в sverlo-$id.pdf и sverlo-$id.dxf" >&2
