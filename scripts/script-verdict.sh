#!/usr/bin/env bash
# usage: script-verdict.sh NAME OUTPUT EXIT_CODE
# The verdict on a test script's run, from what it printed (OUTPUT, a file without CRs) and
# its exit code. A test script announces its number of checks on a line "plan: N" and ends
# with its completion line "<n> passed, <m> failed". It passes only when both are there, once
# each, n + m = N, m = 0 and it exited 0.
# The plan is what catches a check that never ran: VBScript under On Error Resume Next skips
# a whole call statement whose arguments raise, so a check whose expression fails neither
# passes nor fails; JScript does the same to a check inside a try whose catch checks nothing.
# cscript exits 0 and prints nothing when a script dies, hence the completion line.
set -uo pipefail
name="$1"
output="$2"
rc="$3"
verdict=0
fail() {
  echo "FAIL: $name $*"
  verdict=1
}
plans="$(grep -E '^plan: [0-9]+$' "$output")"
last="$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$output" | tail -n 1)"
if [ -z "$last" ]; then
  fail "ended without its completion line (uncaught script error?)"
elif [ -z "$plans" ]; then
  fail "announced no plan: a test script prints \"plan: N\", the number of checks it runs"
elif [ "$(printf '%s\n' "$plans" | wc -l)" -ne 1 ]; then
  fail "announced more than one plan: $(printf '%s' "$plans" | tr '\n' ' ')"
else
  planned="${plans#plan: }"
  passed="${last%% passed,*}"
  failed="$(echo "$last" | sed -E 's/.* ([0-9]+) failed$/\1/')"
  ran=$((passed + failed))
  if [ "$ran" -lt "$planned" ]; then
    fail "ran $ran of its $planned planned checks: a check whose expression raised did not run" \
      "(a call in an On Error Resume Next region, or in a try whose catch does not check)"
  elif [ "$ran" -gt "$planned" ]; then
    fail "ran $ran checks, more than the $planned it planned: its plan line is out of date"
  fi
  [ "$failed" = 0 ] || fail "failed $failed of its checks"
fi
[ "$rc" = 0 ] || fail "exited with $rc"
exit "$verdict"
