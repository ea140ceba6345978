#!/usr/bin/env bash
# Runs a Windows program in the test Wine prefix, bounded in time; its exit
# status is the program's (124 when the time ran out).
#   wine-run.sh STATE_FILE SECONDS PROGRAM [ARGS...]
# The program's output goes through files: Wine's background processes,
# started by the first program of a prefix, inherit its output and would hold
# a caller's pipe open until the server exits.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
virdal_wine_env "$1"
seconds=$2
shift 2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
timeout -k 10 "$seconds" wine "$@" >"$out" 2>"$err" </dev/null || status=$?
cat "$out"
cat "$err" >&2
exit "$status"
