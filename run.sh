#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the program on the
# catalogue ./sverla.db. Without a display it does the main job headless:
# designs the sample drill (hole 2,5 × 14 mm) and writes its drawing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$here/build/virdal" ]; then
  [ $# -eq 0 ] && set -- --db sverla.db
  exec "$here/build/virdal" "$@"
fi
echo "Нет дисплея: окна не открываются, выполняется работа без окон." >&2
cli="$here/build/virdal-cli"
out=$("$cli" --db sverla.db design --diameter 2,5 --depth 14)
echo "$out"
id=$(echo "$out" | sed -n 's/^id=//p')
if "$cli" help 2>/dev/null | grep -q '^  draw'; then
  "$cli" --db sverla.db draw --id "$id" -o "sverlo-$id.pdf"
  "$cli" --db sverla.db draw --id "$id" -o "sverlo-$id.dxf"
  echo "Чертёж сверла записан в sverlo-$id.pdf и sverlo-$id.dxf" >&2
fi
