# Sourced: the environment of the test Wine prefix whose path STATE_FILE holds.
# No display (unless VIRDAL_WINE_DISPLAY=1), no Mono or Gecko, no debug output.
virdal_wine_env() {
  local state=$1
  [ -s "$state" ] || { echo "нет префикса Wine: $state (его создаёт wine-prefix.sh setup)" >&2; return 1; }
  WINEPREFIX=$(cat "$state")
  export WINEPREFIX
  export HOME="$WINEPREFIX/home"
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ "${VIRDAL_WINE_DISPLAY:-}" != 1 ]; then unset DISPLAY WAYLAND_DISPLAY; fi
}
