#!/usr/bin/env bash
# Installs what is missing, builds into build/ (or $VIRDAL_BUILD_DIR, as
# scripts/build.sh does) and runs every test; arguments go to ctest.
# Qt for Windows is cross-built once per machine into a cache folder (about
# half an hour on 2 cores, seconds afterwards); VIRDAL_WIN_QT=0 leaves it
# out, and the tests that need it are then skipped.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
if [ "${VIRDAL_WIN_QT:-1}" != 0 ]; then
  scripts/build-qt-mingw.sh >/dev/null
fi
scripts/build.sh
cd "${VIRDAL_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
