#!/usr/bin/env bash
# Cross-builds the Windows programs (virdal-draw.exe, acad-double.dll,
# iconv-check.exe, write-file-check.exe, message-box-check.exe) with MinGW-w64 into the given build folder.
#   cross-build.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
out=$2
cmake -S "$src" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" \
  -DVIRDAL_STD_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$(nproc)" --target virdal-draw acad-double iconv-check write-file-check message-box-check
