#!/usr/bin/env bash
# usage: run-script.sh [--host HOST] PREFIX SCRIPT [ARGS...]
# Runs a VBScript or JScript file with Wine's cscript.exe, or with the script host program
# HOST (calvixhost.exe) when given. The script passes only when script-verdict.sh passes its
# output: its plan, its completion line, every planned check run and none failed, exit code 0.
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
sed -i 's/\r$//' "$out"
cat "$out"
"$here/script-verdict.sh" "$(basename "$script")" "$out" "$rc"
