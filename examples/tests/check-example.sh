#!/usr/bin/env bash
# usage: check-example.sh HOST PREFIX SCRIPT
# Runs an example under the trusted host and checks that it ran to its last line. The host's
# exit code is 1 after a script error, so a failing example cannot pass silently.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
. "$here/../../scripts/wine-env.sh" "$2"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
wine "$1" "$(winpath "$3")" >"$out" 2>&1 </dev/null
rc=$?
tr -d '\r' <"$out"
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; exit 1; }
tr -d '\r' <"$out" | grep -x "End of example" >/dev/null || { echo "FAIL: the example did not reach its end"; exit 1; }
