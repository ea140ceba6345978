#!/usr/bin/env bash
# The one Wine prefix of a test run, in a temporary folder of its own.
#   wine-prefix.sh setup STATE_FILE         new prefix; its path goes to STATE_FILE
#   wine-prefix.sh register STATE_FILE DLL  registers the automation test double
#   wine-prefix.sh stop STATE_FILE          ends every program running in it
#   wine-prefix.sh cleanup STATE_FILE       stops its wineserver, removes it
set -euo pipefail
here=$(dirname "$0")
. "$here/wine-env.sh"
command=$1
state=$2

case "$command" in
  setup)
    if [ -s "$state" ]; then "$0" cleanup "$state" || true; fi
    mkdir -p "$(dirname "$state")"
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/virdal-wine.XXXXXX")
    mkdir -p "$prefix/home"
    echo "$prefix" > "$state"
    virdal_wine_env "$state"
    start=$(date +%s)
    timeout -k 10 240 wineboot -i </dev/null >"$prefix/wineboot.out" 2>&1 || { cat "$prefix/wineboot.out" >&2; exit 1; }
    timeout -k 10 120 wineserver -w
    # Keep the server up between the tests' short wine starts. Wine's own
    # background processes must not hold the test's output open.
    timeout -k 10 30 wineserver -p60 </dev/null >/dev/null 2>&1
    echo "Префикс Wine готов за $(( $(date +%s) - start )) с: $prefix"
    ;;
  register)
    dll=$3
    virdal_wine_env "$state"
    winpath="Z:$(realpath "$dll" | tr / '\\')"
    out="$WINEPREFIX/register.out"
    timeout -k 10 120 wine regsvr32 /s "$winpath" </dev/null >"$out" 2>&1 || { cat "$out" >&2; exit 1; }
    # The ProgID must lead to the class.
    timeout -k 10 60 wine reg query 'HKCR\AutoCAD.Application\CLSID' </dev/null >"$out" 2>&1 || true
    grep -q '{D35AA58A-B5B2-49AC-92E3-43F299BB4679}' "$out" || { cat "$out" >&2; exit 1; }
    echo "Зарегистрирован: $winpath"
    ;;
  stop)
    virdal_wine_env "$state"
    timeout -k 5 60 wineserver -k || true
    timeout -k 5 60 wineserver -w || true
    ;;
  cleanup)
    [ -s "$state" ] || exit 0
    prefix=$(cat "$state")
    case "$prefix" in
      */virdal-wine.*) ;;
      *) echo "не похоже на префикс теста, не удаляется: $prefix" >&2; exit 1 ;;
    esac
    if [ -d "$prefix" ]; then
      virdal_wine_env "$state"
      timeout -k 5 60 wineserver -k || true
      timeout -k 5 60 wineserver -w || true
      rm -rf "$prefix"
    fi
    rm -f "$state"
    ;;
  *)
    echo "вызов: wine-prefix.sh setup|register|stop|cleanup STATE_FILE [DLL]" >&2
    exit 2
    ;;
esac
