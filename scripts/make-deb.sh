#!/usr/bin/env bash
# Builds the program (scripts/build.sh) and packs the Debian package
# build/virdal_VERSION_amd64.deb (or in $VIRDAL_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cmake --build "${VIRDAL_BUILD_DIR:-build}" --target package
ls -l "${VIRDAL_BUILD_DIR:-build}"/virdal_*_amd64.deb
