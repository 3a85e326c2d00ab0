#!/usr/bin/env bash
# usage: check-report-json.sh PREFIX SCHEMA
# Runs the support report with /json:PATH under Wine's cscript and checks the document: jq must
# parse it, it must validate against SCHEMA (Debian's python3-jsonschema, draft 2020-12), it must
# hold what the text report showed (every section heading, one failure record for each failure
# line, no two failure records for the same place), it must name the machine and the time in UTC,
# and numbers must be JSON numbers.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../..")"
. "$root/scripts/wine-env.sh" "$1"
schema="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
doc="$work/report.json"
# In a time zone far from UTC (Tokyo, +9 hours, no summer time), so that a local time stamp shows.
TZ=Asia/Tokyo wine "$CALVIX_CSCRIPT" //nologo "$(winpath "$root/examples/SupportReport.vbs")" "/json:$(winpath "$doc")" \
  >"$work/report.txt" 2>&1 </dev/null
rc=$?
sed -i 's/\r$//' "$work/report.txt"

problems=0
fail() { echo "FAIL: $*"; problems=$((problems + 1)); }
grep -qxF "End of report" "$work/report.txt" || fail "the report did not reach its end"
[ "$rc" -eq 0 ] || fail "the report exited with $rc"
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
jq -e '[.failures[] | [.section, .row, .row_number, .fact]] | length == (unique | length)' "$doc" >/dev/null \
  || fail "two failure records name the same place: $(jq -c '[.failures[] | [.section, .row, .row_number, .fact]]' "$doc")"
# Who and when: the identity a fleet merges by, and the time in UTC as the clock here says.
for member in computer_name system_uuid calvix_version os_build; do
  jq -e --arg m "$member" '.machine[$m] != null' "$doc" >/dev/null || fail "the machine block has no $member"
done
jq -e --arg v "$(jq -r '.machine.calvix_version' "$doc")" 'any(.sections[] | select(.title == "Calvix") | .items[];
  .label == "Version" and .value == $v)' "$doc" >/dev/null || fail "the Calvix version differs from the Calvix section"
generated="$(jq -r '.generated' "$doc")"
skew=$(( $(date -u +%s) - $(date -u -d "$generated" +%s 2>/dev/null || echo 0) ))
[ "$skew" -ge 0 ] && [ "$skew" -le 300 ] || fail "generated $generated is not the time now in UTC ($(date -u +%FT%TZ))"
# Numbers stay numbers; what the report shows of them is an extra text.
for label in "Total size" "Free space" "Suite mask" "Language id" "%NUMBER_OF_PROCESSORS%"; do
  jq -e --arg l "$label" 'any(.sections[].items[]; .kind == "fact" and .label == $l and (.value | type) == "number")' \
    "$doc" >/dev/null || fail "the fact \"$label\" is not a number"
done
jq -e 'any(.sections[].items[]; .label == "Total size" and .unit == "bytes" and (.text | test("GiB")))' "$doc" >/dev/null \
  || fail "the total size has no unit or display text"
jq -e '[.sections[].items[] | select(.kind == "table") | .rows[][] | select(.status == "ok") | .value] | any(type == "number")' \
  "$doc" >/dev/null || fail "no table cell is a number (job counts)"
echo "$(jq '[.sections[].items[]] | length' "$doc") items in $(jq '.sections | length' "$doc") sections," \
  "$recorded failures; $problems problems"
[ "$problems" -eq 0 ]
