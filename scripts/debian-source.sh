#!/usr/bin/env bash
# Fetches and unpacks Debian source packages by name, through a private apt
# source list made from this machine's own apt sources, with apt state of its
# own: /etc/apt is only read, never changed.
#   debian-source.sh STATE_DIR update [SUITE]
#       writes the deb-src list and downloads its indexes: the machine's own
#       entries, or with SUITE (e.g. trixie) the entries of the machine's own
#       release moved to that suite
#   debian-source.sh STATE_DIR get NAME[=VERSION] DEST_DIR
#       downloads the source package (without a version: the newest one the
#       mirror has in full) and unpacks it into DEST_DIR (replaced); prints
#       the version unpacked
set -euo pipefail

state=$(mkdir -p "$1" && cd "$1" && pwd)
command=$2
shift 2

conf=$state/apt.conf
apt_private() {
  APT_CONFIG=$conf apt-get -q "$@"
}

write_config() {
  mkdir -p "$state/sources.list.d" "$state/lists/partial" "$state/cache/archives/partial"
  cat >"$conf" <<EOF
Dir::Etc::sourcelist "$state/sources.list";
Dir::Etc::sourceparts "$state/sources.list.d";
Dir::State::lists "$state/lists/";
Dir::Cache "$state/cache/";
Dir::Cache::archives "$state/cache/archives/";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "root";
EOF
  # apt drops privileges to _apt for downloads; that user may not write here.
  if [ "$(id -u)" -ne 0 ]; then sed -i '/APT::Sandbox::User/d' "$conf"; fi
}

# One-line entries "deb [opts] URI SUITE COMPONENTS..." become deb-src. With
# a suite given, only the entries of the machine's own release, moved to it.
derive_list() {
  awk -v codename="$1" -v suite="$2" '
    /^[[:space:]]*(deb|deb-src)[[:space:]]/ {
      line = $0
      sub(/^[[:space:]]*deb(-src)?[[:space:]]+/, "", line)
      opts = ""
      if (line ~ /^\[/) { opts = substr(line, 1, index(line, "]")) " "; line = substr(line, index(line, "]") + 1) }
      sub(/^[[:space:]]+/, "", line)
      n = split(line, f, /[[:space:]]+/)
      if (suite != "") {
        if (f[2] != codename) next
        f[2] = suite
      }
      out = "deb-src " opts f[1]
      for (j = 2; j <= n; j++) out = out " " f[j]
      print out
    }' | sort -u
}

# deb822 entries (*.sources): Types becomes deb-src; with a suite given, only
# the entries of the machine's own release, moved to it.
derive_sources() {
  awk -v codename="$1" -v suite="$2" '
    function flush(   i) {
      if (n > 0 && !disabled && has_deb && (suite == "" || own)) {
        for (i = 1; i <= n; i++) {
          l = lines[i]
          if (l ~ /^Types:/) l = "Types: deb-src"
          if (suite != "" && l ~ /^Suites:/) l = "Suites: " suite
          print l
        }
        print ""
      }
      n = 0; disabled = 0; has_deb = 0; own = 0
    }
    /^[[:space:]]*#/ { next }
    /^[[:space:]]*$/ { flush(); next }
    {
      lines[++n] = $0
      if ($0 ~ /^Types:/ && $0 ~ /[[:space:]]deb(-src)?([[:space:]]|$)/) has_deb = 1
      if (tolower($0) ~ /^enabled:[[:space:]]*no/) disabled = 1
      if ($0 ~ /^Suites:/) {
        s = $0; sub(/^Suites:[[:space:]]*/, "", s)
        k = split(s, parts, /[[:space:]]+/)
        for (i = 1; i <= k; i++) if (parts[i] == codename) own = 1
      }
    }
    END { flush() }'
}

# Debian versions, one a line, newest first.
newest_first() {
  local v sorted=() i j
  while read -r v; do
    sorted+=("$v")
    for ((i = ${#sorted[@]} - 1; i > 0; i--)); do
      j=$((i - 1))
      dpkg --compare-versions "${sorted[i]}" gt "${sorted[j]}" || break
      v=${sorted[i]}; sorted[i]=${sorted[j]}; sorted[j]=$v
    done
  done
  printf '%s\n' "${sorted[@]}"
}

# Without the .dsc (some mirrors lack it) the package is unpacked by hand from
# the files apt did fetch, checked against the source index: the upstream
# tarball(s), then debian/, then the quilt series.
unpack_without_dsc() {
  local name=$1 version=$2 dir=$3 out=$4
  local record
  record=$(APT_CONFIG=$conf apt-cache showsrc "$name" 2>/dev/null | awk -v v="$version" '
    /^Package:/ { keep = 0 } /^Version:/ { keep = ($2 == v) }
    keep' | awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $1, $3 }')
  [ -n "$record" ] || { echo "нет записи $name $version в индексе исходников" >&2; return 1; }
  local sum file
  while read -r sum file; do
    case "$file" in *.dsc) continue ;; esac
    [ -f "$dir/$file" ] || { echo "не скачан: $file" >&2; return 1; }
    echo "$sum  $dir/$file" | sha256sum -c --quiet - || return 1
  done <<<"$record"
  mkdir -p "$out"
  local orig
  for orig in "$dir"/*.orig.tar.*; do
    case "$orig" in *.asc) continue ;; esac
    local base component
    base=$(basename "$orig")
    component=$(sed -n 's/.*\.orig-\([^.]*\)\.tar\..*/\1/p' <<<"$base")
    if [ -n "$component" ]; then
      mkdir -p "$out/$component"
      tar -xf "$orig" -C "$out/$component" --strip-components=1 || return 1
    else
      tar -xf "$orig" -C "$out" --strip-components=1 || return 1
    fi
  done
  rm -rf "$out/debian"
  tar -xf "$dir"/*.debian.tar.* -C "$out" || return 1
  [ -f "$out/debian/patches/series" ] || return 0
  local p
  for p in $(grep -v '^\s*#' "$out/debian/patches/series" | awk 'NF { print $1 }'); do
    patch -d "$out" -p1 -s -f <"$out/debian/patches/$p" >/dev/null || { echo "заплатка не легла: $p" >&2; return 1; }
  done
}

case "$command" in
  update)
    suite=${1:-}
    write_config
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "неизвестен выпуск Debian этой машины" >&2; exit 1; }
    {
      [ -f /etc/apt/sources.list ] && cat /etc/apt/sources.list
      for f in /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && cat "$f"; done
      true
    } | derive_list "$codename" "$suite" >"$state/sources.list"
    rm -f "$state/sources.list.d/"*.sources
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      derive_sources "$codename" "$suite" <"$f" >"$state/sources.list.d/$(basename "$f")"
    done
    grep -qs . "$state/sources.list" "$state/sources.list.d/"*.sources \
      || { echo "в источниках apt этой машины нет записей для ${suite:-$codename}" >&2; exit 1; }
    # A mirror without source indexes only warns; what is missing shows at "get".
    apt_private update >"$state/update.log" 2>&1 || { cat "$state/update.log" >&2; exit 1; }
    grep -E '^(W|E):' "$state/update.log" >&2 || true
    ;;
  get)
    wanted=$1
    dest=$2
    [ -f "$conf" ] || { echo "сначала: debian-source.sh $state update" >&2; exit 1; }
    work=$(mktemp -d "$state/get.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    case "$wanted" in
      *=*) name=${wanted%%=*}; versions=${wanted#*=} ;;
      *)
        # Newest first; a version whose files the mirror lacks is passed over.
        name=$wanted
        versions=$(APT_CONFIG=$conf apt-cache showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' \
          | sort -u | newest_first)
        [ -n "$versions" ] || { echo "нет исходного пакета $name" >&2; exit 1; }
        ;;
    esac
    for version in $versions; do
      rm -rf "${work:?}"/*
      (cd "$work" && apt_private source --download-only "$name=$version" >download.log 2>&1) || true
      if ls "$work"/*.dsc >/dev/null 2>&1 && ! grep -q '^E:' "$work/download.log"; then
        # apt has checked the files against the signed source index.
        (cd "$work" && dpkg-source --no-check -x "$(basename "$(ls ./*.dsc)")" tree >unpack.log 2>&1) \
          || { cat "$work/unpack.log" >&2; exit 1; }
      elif ! unpack_without_dsc "$name" "$version" "$work" "$work/tree" 2>"$work/unpack.log"; then
        echo "$name $version: не все файлы есть на зеркале" >&2
        continue
      fi
      rm -rf "$dest"
      mkdir -p "$(dirname "$dest")"
      mv "$work/tree" "$dest"
      echo "$version"
      exit 0
    done
    cat "$work/download.log" "$work/unpack.log" >&2 2>/dev/null || true
    echo "не удалось получить исходники $wanted" >&2
    exit 1
    ;;
  *)
    echo "вызов: debian-source.sh STATE_DIR update [SUITE] | get NAME[=VERSION] DEST_DIR" >&2
    exit 2
    ;;
esac
