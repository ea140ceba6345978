#!/usr/bin/env bash
# Installs the Debian packages listed in deps/*.txt that are not installed yet.
#   install-deps.sh             every list but deps/win-*.txt (the Windows build)
#   install-deps.sh --windows   every list, the Windows build's too
# Not root and something missing: prints the apt-get line to run and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
lists=()
for f in deps/*.txt; do
  case "$(basename "$f")" in
    win-*) [ "${1:-}" = --windows ] && lists+=("$f") ;;
    *) lists+=("$f") ;;
  esac
done
want=$(grep -hv '^\s*#' "${lists[@]}" | awk 'NF{print $1}' | sort -u)
missing=()
for p in $want; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Не хватает пакетов. Установите их командой:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "Устанавливаются пакеты: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
