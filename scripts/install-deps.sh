#!/usr/bin/env bash
# Installs the Debian packages of deps/ that are not installed yet:
#   install-deps.sh run     what building and running the program need (deps/run/*.txt)
#   install-deps.sh all     that and what the tests need (deps/test/*.txt); the default
# With --list it only prints the packages of the set, one a line.
# Not root and something missing: prints the apt-get line to run and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
set_name=all
list=false
for a in "$@"; do
  case "$a" in
    run | all) set_name=$a ;;
    --list) list=true ;;
    *) echo "Использование: $0 [run|all] [--list]" >&2; exit 2 ;;
  esac
done
files=(deps/run/*.txt)
[ "$set_name" = all ] && files+=(deps/test/*.txt)
want=$(grep -hv '^\s*#' "${files[@]}" | awk 'NF{print $1}' | sort -u)
if $list; then
  printf '%s\n' $want
  exit 0
fi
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
