#!/usr/bin/env bash
# Installs everything building and the tests need (scripts/install-deps.sh
# all), builds into build/ (or $VIRDAL_BUILD_DIR, as
# scripts/build.sh does) and runs every test; arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh all
scripts/build.sh
cd "${VIRDAL_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
