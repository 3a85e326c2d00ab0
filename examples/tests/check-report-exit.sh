#!/usr/bin/env bash
# usage: check-report-exit.sh PREFIX
# The support reports' exit codes, each case in both scripts: an unknown switch prints the usage
# and exits 2 before reporting anything; Calvix's objects that cannot be created (Wine told not to
# load Calvix.dll) give exit 3 with the hint for the script host's bitness (which Calvix.dll it
# loads and which regsvr32 registers that one); an output that cannot be written gives exit 4.
# With only the 32-bit DLL registered, the 64-bit cscript.exe of a 64-bit prefix is no such case
# under Wine: Wine serves it the 32-bit classes through a dllhost.exe surrogate, where Windows
# refuses them. The 64x prefix, where the 64-bit DLL is registered too, runs the 64-bit cscript.exe.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../..")"
. "$root/scripts/wine-env.sh" "$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unwritable='Z:\nonexistent-calvix-folder\report'
. "$here/report-host.sh"
case "$REPORT_HOST" in
64-bit*) hint='64-bit Calvix.dll: register it with C:\Windows\System32\regsvr32.exe' ;;
*64-bit\ Windows) hint='32-bit Calvix.dll: register it with C:\Windows\SysWOW64\regsvr32.exe' ;;
*) hint='Is Calvix.dll registered (regsvr32 Calvix.dll)?' ;;
esac

# case: script, expected exit code, text the output must hold, extra Wine DLL overrides, host, switch
cases=(
  "SupportReport.vbs|2|Unknown switch: /jsn:x||$CALVIX_CSCRIPT|/jsn:x"
  "SupportReport.js|2|Unknown switch: /json:x||$CALVIX_CSCRIPT|/json:x"
  "SupportReport.vbs|4|could not be written||$CALVIX_CSCRIPT|/json:$unwritable.json"
  "SupportReport.vbs|4|could not be written||$CALVIX_CSCRIPT|/html:$unwritable.html"
  "SupportReport.js|4|could not be written||$CALVIX_CSCRIPT|/html:$unwritable.html"
  "SupportReport.vbs|3|$hint|calvix=d|$CALVIX_CSCRIPT|"
  "SupportReport.js|3|$hint|calvix=d|$CALVIX_CSCRIPT|"
)
echo "plan: ${#cases[@]}"
passed=0
failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r script expected text overrides host switch <<<"$entry"
  args=(//nologo "$(winpath "$root/examples/$script")")
  [ -n "$switch" ] && args+=("$switch")
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES${overrides:+;$overrides}" wine "$host" "${args[@]}" >"$work/out.txt" 2>&1 </dev/null
  rc=$?
  sed -i 's/\r$//' "$work/out.txt"
  what="$script ${switch:-(no switch)} ${overrides:+with $overrides }under $host"
  problem=""
  [ "$rc" -eq "$expected" ] || problem="exit code $rc, expected $expected"
  grep -qF -- "$text" "$work/out.txt" || problem="$problem; no \"$text\" in the output"
  if [ "$expected" -eq 2 ]; then
    grep -q "^usage: " "$work/out.txt" || problem="$problem; no usage"
    grep -qxF "Operating system" "$work/out.txt" && problem="$problem; it reported anyway"
  else
    grep -qxF "End of report" "$work/out.txt" || problem="$problem; the report did not reach its end"
  fi
  if [ -z "$problem" ]; then
    echo "ok: $what: exit $rc"
    passed=$((passed + 1))
  else
    echo "FAIL: $what: ${problem#; }"
    tail -n 8 "$work/out.txt"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -eq "${#cases[@]}" ]
