#!/usr/bin/env bash
# Builds the engine's fuzzer with clang and runs it for a bounded time on the
# scripts of real drills. Exit 77 (skipped) when there is no clang.
#   RunFuzz.sh SOURCE_DIR WORK_DIR SEED_WRITER SECONDS
set -euo pipefail
src=$1 work=$2 seeds=$3 seconds=$4
cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "clang++ is not installed: the fuzzer is skipped"
  exit 77
fi
mkdir -p "$work/build" "$work/corpus"
cmake -S "$src/tests/cad/fuzz" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" \
  -DVIRDAL_SOURCE_DIR="$src" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" -j2 >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
"$seeds" "$work/corpus"
cd "$work"
LSAN_OPTIONS=suppressions="$src/tests/cad/fuzz/lsan.supp" QT_QPA_PLATFORM=offscreen \
  "$work/build/cad_interpreter_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work/corpus"
