#!/usr/bin/env bash
# Makes the installer from the program's folder with NSIS: the folder's files
# are listed for the install and, one by one, for the uninstall, so that the
# uninstaller removes only what was installed.
#   make-installer.sh MAKENSIS SCRIPT.nsi FOLDER VERSION ICON OUTPUT.exe
set -euo pipefail
makensis=$1
script=$2
folder=$(cd "$3" && pwd)
version=$4
icon=$5
output=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# NSIS strings: a "$" is written "$$"; paths inside the installation with "\".
nsis_path() { local p=${1#./}; p=${p//\$/\$\$}; echo "${p//\//\\}"; }

{
  while IFS= read -r -d '' dir; do
    rel=$(nsis_path "$dir")
    if [ "$dir" = . ]; then echo "SetOutPath \"\$INSTDIR\""; else echo "SetOutPath \"\$INSTDIR\\$rel\""; fi
    while IFS= read -r -d '' f; do
      echo "File \"${folder//\$/\$\$}/${f#./}\""
    done < <(cd "$folder" && find "$dir" -mindepth 1 -maxdepth 1 -type f -print0 | sort -z)
  done < <(cd "$folder" && find . -type d -print0 | sort -z)
} >"$work/files.nsh"
{
  while IFS= read -r -d '' f; do echo "Delete \"\$INSTDIR\\$(nsis_path "$f")\""; done \
    < <(cd "$folder" && find . -type f -print0 | sort -z)
  # Folders deepest first; each only if empty (a file of the user's stays).
  while IFS= read -r -d '' dir; do echo "RMDir \"\$INSTDIR\\$(nsis_path "$dir")\""; done \
    < <(cd "$folder" && find . -mindepth 1 -type d -print0 | sort -rz)
} >"$work/unfiles.nsh"

# The licence page: the program's licence and its components' (licence-ru.txt)
# followed by the GPL's text, as UTF-8 with a byte order mark for NSIS.
here=$(cd "$(dirname "$script")" && pwd)
{ printf '\xef\xbb\xbf'; cat "$here/licence-ru.txt" "$here/../../assets/fonts/GPL-3.txt"; } >"$work/licence.txt"

size_kb=$(du -sk "$folder" | cut -f1)
IFS=. read -r major minor _ <<<"$version.0.0"
mkdir -p "$(dirname "$output")"
"$makensis" -INPUTCHARSET UTF8 -V2 -NOCD \
  -DVERSION="$version" -DVERSION4="$major.${minor:-0}.0.0" -DICON="$icon" -DOUTFILE="$output" \
  -DFILES="$work/files.nsh" -DUNFILES="$work/unfiles.nsh" -DLICENSE="$work/licence.txt" -DSIZE_KB="$size_kb" "$script"
echo "$output: $(du -k "$output" | cut -f1) КБ"
