#!/usr/bin/env bash
# usage: run-script.sh PREFIX SCRIPT [ARGS...]
# Runs a VBScript or JScript file with Wine's cscript.exe. cscript exits 0 and prints
# nothing when a script dies, so a script passes only when it printed its completion line
# "<n> passed, <m> failed" with m = 0 and exited 0.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
. "$here/wine-env.sh" "$1"
script="$2"
shift 2
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
wine cscript.exe //nologo "$(winpath "$script")" "$@" >"$out" 2>&1 </dev/null
rc=$?
tr -d '\r' <"$out"
last="$(tr -d '\r' <"$out" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1)"
if [ -z "$last" ]; then
  echo "FAIL: $(basename "$script") ended without its completion line (uncaught script error?)"
  exit 1
fi
failed="$(echo "$last" | sed -E 's/.* ([0-9]+) failed$/\1/')"
[ "$failed" = 0 ] && [ "$rc" = 0 ]
