#!/usr/bin/env bash
# usage: wine-run.sh PREFIX PROGRAM [ARGS...]
# Runs a Windows program in the private prefix. Its output goes through a file, since a
# Wine process may hand its standard output to services that outlive it.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
. "$here/wine-env.sh" "$1"
shift
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
tr -d '\r' <"$out"
exit $rc
