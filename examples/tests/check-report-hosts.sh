#!/usr/bin/env bash
# usage: check-report-hosts.sh PREFIX [HOST32 HOST64]
# Runs both support reports under the 32-bit and the 64-bit script host of one 64-bit prefix,
# where both Calvix.dll builds are registered: the cscript.exe of syswow64 and that of system32,
# or the two trusted hosts HOST32 and HOST64 (calvixhost.exe of each build). The two reports of a
# script must be the same but for the lines report-host-differences.txt lists with their reason,
# and a failure line never differs; an entry there that explains no line any more fails too.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../..")"
. "$root/scripts/wine-env.sh" "$1"
allowed="$here/report-host-differences.txt"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ $# -ge 3 ]; then
  host32=("$(winpath "$2")") host64=("$(winpath "$3")")
else
  host32=('C:\windows\syswow64\cscript.exe' //nologo) host64=('C:\windows\system32\cscript.exe' //nologo)
fi

# The allow-list: its patterns (each block's reason is for the reader).
patterns=()
block=()
while IFS= read -r entry; do
  case "$entry" in
    '' | '#'*) ;;
    '  why: '?*)
      [ "${#block[@]}" -gt 0 ] || { echo "report-host-differences.txt: a reason without lines: $entry"; exit 1; }
      patterns+=("${block[@]}")
      block=()
      ;;
    '  '?*) block+=("${entry:2}") ;;
    *) echo "report-host-differences.txt: neither a line nor a reason: $entry"; exit 1 ;;
  esac
done <"$allowed"
[ "${#block[@]}" -eq 0 ] || { echo "report-host-differences.txt: lines without a reason: ${block[*]}"; exit 1; }
declare -A used=()

# The report of one run, with the facts that change from one run to the next blanked out.
run() {
  timeout 120 "$CALVIX_WINE_LOADER" "$@" >"$work/raw" 2>&1 </dev/null
  echo "exit: $?" >>"$work/raw"
  sed -E 's/\r$//
    s/^(  Taken ).*( by [^ ]+ \((VBScript|JScript)\))$/\1<time>\2/
    s/^(  Snapshot taken ).*(; everything below was read from it\.)$/\1<time>\2/
    s/^(  (Free space|Available to this user) +).*/\1<bytes>/' "$work/raw"
}

reports=(SupportReport.vbs SupportReport.js)
echo "plan: $((${#reports[@]} + 1))"
passed=0 failed=0
for script in "${reports[@]}"; do
  path="$(winpath "$root/examples/$script")"
  run "${host32[@]}" "$path" >"$work/32"
  run "${host64[@]}" "$path" >"$work/64"
  problems=0
  grep -qxF "End of report" "$work/32" && grep -qxF "End of report" "$work/64" \
    || { echo "FAIL: $script: a report did not reach its end"; problems=$((problems + 1)); }
  echo "== $script (- ${host32[0]}, + ${host64[0]})"
  while IFS= read -r line; do
    case "$line" in
      [-+]*) ;;
      *) continue ;;
    esac
    text="${line:1}" explained=""
    candidates=("${!patterns[@]}")
    # A failure that one host shows and the other does not is never a difference of bitness.
    if [[ "$text" == *"FAILED 0x"* ]]; then candidates=(); fi
    for i in "${candidates[@]}"; do
      if [[ "$text" =~ ^${patterns[$i]}$ ]]; then
        explained=1
        used[$i]=1
        break
      fi
    done
    if [ -n "$explained" ]; then
      echo "   allowed: $line"
    else
      echo "   NOT ALLOWED: $line"
      problems=$((problems + 1))
    fi
  done < <(diff -U 0 "$work/32" "$work/64" | tail -n +3)
  if [ "$problems" -eq 0 ]; then
    echo "ok: $script: the same report from both hosts, $(wc -l <"$work/64") lines, but for the allowed lines"
    passed=$((passed + 1))
  else
    echo "FAIL: $script: $problems lines differ that the allow-list does not explain"
    failed=$((failed + 1))
  fi
done

unused=0
for i in "${!patterns[@]}"; do
  [ -n "${used[$i]:-}" ] || { echo "FAIL: the allowed line \"${patterns[$i]}\" differs in no report"; unused=$((unused + 1)); }
done
if [ "$unused" -eq 0 ]; then
  echo "ok: every allowed line differs in some report"
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -eq $((${#reports[@]} + 1)) ]
