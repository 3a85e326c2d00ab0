#!/usr/bin/env bash
# usage: check-report-json.sh PREFIX SCHEMA
# Runs the support report with /json:PATH under Wine's cscript and checks the document: jq must
# parse it, it must validate against SCHEMA (Debian's python3-jsonschema, draft 2020-12), and it
# must hold what the text report showed: every section heading and one failure record for each
# failure line.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../..")"
. "$root/scripts/wine-env.sh" "$1"
schema="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
doc="$work/report.json"
wine cscript.exe //nologo "$(winpath "$root/examples/SupportReport.vbs")" "/json:$(winpath "$doc")" \
  >"$work/report.txt" 2>&1 </dev/null
sed -i 's/\r$//' "$work/report.txt"

problems=0
fail() { echo "FAIL: $*"; problems=$((problems + 1)); }
grep -qxF "End of report" "$work/report.txt" || fail "the report did not reach its end"
[ -s "$doc" ] || { fail "the report wrote no JSON document"; exit 1; }
jq empty "$doc" 2>"$work/jq.err" || { fail "jq cannot parse the document: $(cat "$work/jq.err")"; exit 1; }
# Debian's own python3, where python3-jsonschema is installed (not one earlier on PATH).
/usr/bin/python3 - "$schema" "$doc" <<'PY' || fail "the document does not follow the schema"
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
errors = list(jsonschema.Draft202012Validator(schema).iter_errors(json.load(open(sys.argv[2]))))
for error in errors[:10]:
    print("schema:", "/".join(str(p) for p in error.absolute_path), error.message[:200])
sys.exit(1 if errors else 0)
PY
while IFS= read -r heading; do
  [ -n "$heading" ] || continue
  jq -e --arg t "$heading" 'any(.sections[]; .title == $t)' "$doc" >/dev/null || fail "section \"$heading\" is missing"
done <"$here/report-sections.txt"
shown="$(grep -o 'FAILED 0x' "$work/report.txt" | wc -l)"
recorded="$(jq '.failures | length' "$doc")"
[ "$shown" -eq "$recorded" ] || fail "the text shows $shown failures, the document records $recorded"
marked="$(jq '[.. | objects | select(.status? == "failed")] | length' "$doc")"
[ "$marked" -eq "$recorded" ] || fail "$marked values are marked failed, $recorded failures are listed"
echo "$(jq '[.sections[].items[]] | length' "$doc") items in $(jq '.sections | length' "$doc") sections," \
  "$recorded failures; $problems problems"
[ "$problems" -eq 0 ]
