#!/usr/bin/env bash
# usage: check-report-merge.sh PREFIX PREFIX64
# Runs the JSON report in two prefixes of this machine (the 64-bit one through the 32-bit
# cscript.exe of syswow64) and merges the documents with examples/merge-reports.jq: reports of
# one machine identity become one record holding both, each kept whole (the 64-bit prefix's own
# SYSTEMX86 folder tells them apart); a report with another system UUID (a copy changed here,
# as from a second machine) stays a record of its own.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../..")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "plan: 5"
. "$here/report-checks.sh"

report() {
  (
    . "$root/scripts/wine-env.sh" "$1"
    wine "$CALVIX_CSCRIPT" //nologo "$(winpath "$root/examples/SupportReport.vbs")" "/json:$(winpath "$2")" \
      >"$2.txt" 2>&1 </dev/null
  )
}
report "$1" "$work/a.json"
report "$2" "$work/b.json"
jq '.machine.system_uuid = "00000000-0000-0000-0000-0000000000FF"' "$work/a.json" >"$work/other.json"
jq -s -f "$root/examples/merge-reports.jq" "$work/a.json" "$work/b.json" "$work/other.json" >"$work/merged.json"
jq -c '.[] | {machine, reports: (.reports | length)}' "$work/merged.json"

folder='[.sections[] | select(.title == "Special folders") | .items[] | select(.kind == "table") | .rows[]
         | select(.[0].value == "SYSTEMX86") | .[1].value][0]'
check "both reports name their machine" jq -e -s 'all(.[]; .machine.system_uuid != null and .machine.computer_name != null)' \
  "$work/a.json" "$work/b.json"
check "the two prefixes are one machine" jq -e -s '.[0].machine == .[1].machine' "$work/a.json" "$work/b.json"
check "the merge gives two machines" jq -e 'length == 2' "$work/merged.json"
check "this machine's record holds both reports, whole" jq -e --argjson a "$(cat "$work/a.json")" \
  --argjson b "$(cat "$work/b.json")" 'any(.[]; .reports == ([$a, $b] | sort_by(.generated)))' "$work/merged.json"
check "the two reports differ where the prefixes do (SYSTEMX86)" jq -e -s "(.[0] | $folder) != (.[1] | $folder)" \
  "$work/a.json" "$work/b.json"
checks_done 5
