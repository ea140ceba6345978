#!/usr/bin/env bash
# Runs a Windows program in the test Wine prefix, bounded in time; its exit
# status is the program's (124 when the time ran out).
#   wine-run.sh STATE_FILE SECONDS PROGRAM [ARGS...]
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
virdal_wine_env "$1"
seconds=$2
shift 2
exec timeout -k 10 "$seconds" wine "$@"
