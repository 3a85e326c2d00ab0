#!/usr/bin/env bash
# usage: check-report.sh PREFIX REPORT_SCRIPT
# Runs the support report under Wine's cscript and checks that it printed every section
# heading (underlined), reached its last line, and that every failure it shows is a proper
# failure line, and that it names the script host's bitness, which decides the Calvix.dll it loads.
# cscript exits 0 even when a script dies, hence the check for the last line.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../..")"
. "$root/scripts/wine-env.sh" "$1"
script="$2"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
wine "$CALVIX_CSCRIPT" //nologo "$(winpath "$script")" >"$out" 2>&1 </dev/null
sed -i 's/\r$//' "$out"
cat "$out"

problems=0
fail() { echo "FAIL: $*"; problems=$((problems + 1)); }

while IFS= read -r heading; do
  [ -n "$heading" ] || continue
  rule="$(printf '%s' "$heading" | sed 's/./=/g')"
  grep -A1 -xF -- "$heading" "$out" | grep -xF -- "$rule" >/dev/null || fail "section \"$heading\" is missing"
done <"$here/report-sections.txt"
. "$here/report-host.sh"
grep -qE "^  Script host +.*cscript\.exe \($REPORT_HOST\)\$" "$out" || fail "the report does not name its host as a $REPORT_HOST"
grep -qxF "End of report" "$out" || fail "the report did not reach its end (uncaught script error?)"
# A failure line names its status in hexadecimal and says what it means.
grep -F "FAILED " "$out" | grep -vqE 'FAILED 0x[0-9A-F]{8}( \(VBScript error [0-9]+\))?: .+' \
  && fail "a failure line without its status and description"
grep -qF "does not know the member" "$out" && fail "the report asked for a member it does not list"

echo "$(wc -l <"$here/report-sections.txt") sections checked, $problems problems"
[ "$problems" -eq 0 ]
