#!/usr/bin/env bash
# usage: run-script.sh [--host HOST] PREFIX SCRIPT [ARGS...]
# Runs a VBScript or JScript file with Wine's cscript.exe, or with the script host program
# HOST (calvixhost.exe) when given. cscript exits 0 and prints nothing when a script dies, so
# a script passes only when it printed its completion line "<n> passed, <m> failed" with
# m = 0 and exited 0.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
host=""
if [ "${1:-}" = "--host" ]; then
  host="$2"
  shift 2
fi
. "$here/wine-env.sh" "$1"
script="$2"
shift 2
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
if [ -n "$host" ]; then
  wine "$host" "$(winpath "$script")" "$@" >"$out" 2>&1 </dev/null
else
  wine "$CALVIX_CSCRIPT" //nologo "$(winpath "$script")" "$@" >"$out" 2>&1 </dev/null
fi
rc=$?
tr -d '\r' <"$out"
last="$(tr -d '\r' <"$out" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1)"
if [ -z "$last" ]; then
  echo "FAIL: $(basename "$script") ended without its completion line (uncaught script error?)"
  exit 1
fi
failed="$(echo "$last" | sed -E 's/.* ([0-9]+) failed$/\1/')"
[ "$failed" = 0 ] && [ "$rc" = 0 ]
