#!/usr/bin/env bash
# Installs everything building and the tests need (scripts/install-deps.sh
# all), builds into build/ (or $VIRDAL_BUILD_DIR, as scripts/build.sh does)
# and runs every test; arguments go to ctest.
# Qt for Windows, with libpq and OpenSSL for its PostgreSQL driver, is
# cross-built once per machine into a cache folder (about 40 minutes on 2
# cores, seconds afterwards); VIRDAL_WIN_QT=0 leaves it out, and the tests
# that need it are then skipped.
set -euo pipefail
cd "$(dirname "$0")"
started=$(date +%s)
scripts/install-deps.sh all
if [ "${VIRDAL_WIN_QT:-1}" != 0 ]; then
  scripts/build-qt-mingw.sh >/dev/null
fi
echo "test.sh: пакеты и Qt для Windows готовы за $(( $(date +%s) - started )) с" >&2
built=$(date +%s)
scripts/build.sh
echo "test.sh: сборка за $(( $(date +%s) - built )) с" >&2
cd "${VIRDAL_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
