#!/usr/bin/env bash
# A throwaway Debian root for trying the package as a user would install it:
# a minimal system of this machine's own release, made once per machine with
# mmdebstrap from this machine's own Debian apt sources (the entries of its
# release; other vendors' entries are left out) and cached like the Qt prefix,
# under ~/.cache/virdal/ (VIRDAL_CACHE moves it). Every run works on an overlay
# over the cached root, so the cached root itself is never changed.
#   deb-chroot.sh --root        makes the cached root when missing, prints its path
#   deb-chroot.sh run OVERLAY_DIR [COMMAND...]
#                               runs COMMAND (a shell without one) as root in the
#                               overlay kept in OVERLAY_DIR (made when missing):
#                               its own mount namespace with /proc, /dev, a /tmp
#                               of its own; the package cache shared per machine
# Needs root (mount namespaces, chroot).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=${VIRDAL_CACHE:-$HOME/.cache/virdal}
. /etc/os-release
codename=$VERSION_CODENAME

# What the tests use inside, besides the package and what it depends on: the
# X server, a window manager, xdotool and xwd (x11-apps) for the windows, man.
tools="debian-archive-keyring ca-certificates xvfb xauth openbox xdotool x11-apps man-db"

# The machine's own Debian entries, as one-line sources: those of its
# release (bookworm, bookworm-updates, bookworm-security, …).
sources() {
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v c="$codename" '/^[[:space:]]*deb[[:space:]]/ {
        line = $0; sub(/^[[:space:]]*deb[[:space:]]+/, "", line)
        if (line ~ /^\[/) line = substr(line, index(line, "]") + 1)
        sub(/^[[:space:]]+/, "", line); n = split(line, f, /[[:space:]]+/)
        if (f[2] != c && f[2] !~ "^" c "-") next
        out = "deb " f[1]; for (j = 2; j <= n; j++) out = out " " f[j]; print out }'
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -f "$file" ] || continue
      awk -v c="$codename" '
        function flush(   i, j, k, nu, ns, u, s) {
          if (types ~ /(^| )deb( |$)/ && enabled != "no") {
            nu = split(uris, u, " "); ns = split(suites, s, " ")
            for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
              if (s[j] == c || index(s[j], c "-") == 1) print "deb " u[i] " " s[j] " " comps
          }
          types = uris = suites = comps = enabled = ""
        }
        /^[[:space:]]*#/ { next }
        /^[[:space:]]*$/ { flush(); next }
        /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
        /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
        /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
        /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
        /^Enabled:/ { sub(/^Enabled:[[:space:]]*/, ""); enabled = $0 }
        END { flush() }' "$file"
    done
  } | sort -u
}

key=$( { sources; echo "$tools"; cat "$0"; } | sha256sum | cut -c1-12)
root=$cache/deb-chroot-$codename-$key
archives=$cache/deb-chroot-archives

make_root() {
  [ -f "$root/.complete" ] && return 0
  mkdir -p "$cache"
  exec 9>"$cache/deb-chroot.lock"
  flock 9
  [ -f "$root/.complete" ] && return 0
  rm -rf "$root" "$root.partial"
  local list
  list=$(sources)
  [ -n "$list" ] || { echo "deb-chroot.sh: в источниках apt нет записей выпуска $codename" >&2; exit 1; }
  local started=$SECONDS
  echo "deb-chroot.sh: создаю корень $codename ($root)…" >&2
  mmdebstrap --quiet --variant=apt --include="${tools// /,}" "$codename" "$root.partial" - <<<"$list" >&2
  mkdir -p "$root.partial/home/designer"
  chroot "$root.partial" useradd --uid 1000 --home-dir /home/designer --shell /bin/bash designer
  chroot "$root.partial" chown designer:designer /home/designer
  mv "$root.partial" "$root"
  touch "$root/.complete"
  echo "deb-chroot.sh: корень готов за $(( SECONDS - started )) с" >&2
}

case ${1:-} in
  --root)
    make_root
    echo "$root"
    ;;
  run)
    [ $# -ge 2 ] || { echo "usage: deb-chroot.sh run OVERLAY_DIR [COMMAND...]" >&2; exit 2; }
    make_root
    overlay=$(mkdir -p "$2" && cd "$2" && pwd)
    shift 2
    mkdir -p "$overlay/upper" "$overlay/work" "$overlay/merged" "$archives/partial"
    [ $# -gt 0 ] || set -- /bin/bash
    unshare --mount --pid --fork --kill-child bash -euo pipefail -c '
      root=$1 overlay=$2 archives=$3; shift 3
      m=$overlay/merged
      mount --make-rprivate /
      mount -t overlay overlay -o "lowerdir=$root,upperdir=$overlay/upper,workdir=$overlay/work" "$m"
      mount -t proc proc "$m/proc"
      mount --rbind /dev "$m/dev"
      mount -t tmpfs tmpfs "$m/tmp"
      mount -t tmpfs tmpfs "$m/run"
      mount --bind "$archives" "$m/var/cache/apt/archives"
      cp /etc/resolv.conf "$m/etc/resolv.conf" 2>/dev/null || true
      exec chroot "$m" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
    ' bash "$root" "$overlay" "$archives" "$@"
    ;;
  *)
    echo "usage: deb-chroot.sh --root | run OVERLAY_DIR [COMMAND...]" >&2
    exit 2
    ;;
esac
