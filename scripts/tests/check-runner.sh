#!/usr/bin/env bash
# usage: check-runner.sh PREFIX
# The script runner's verdicts on small fixture scripts: the sound ones pass, each broken one
# is refused for its own reason.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
runner="$here/../run-script.sh"
problems=0
# fixture | the runner's exit code | a line its output must hold
while IFS='|' read -r fixture expected said; do
  output="$("$runner" "$1" "$here/$fixture" 2>&1)"
  rc=$?
  if [ "$rc" != "$expected" ]; then
    echo "FAIL: the runner exits $rc on $fixture, expected $expected; it printed:"
    echo "$output"
    problems=$((problems + 1))
  elif ! printf '%s\n' "$output" | grep -xF -- "$said" >/dev/null; then
    echo "FAIL: the runner's output on $fixture lacks \"$said\"; it printed:"
    echo "$output"
    problems=$((problems + 1))
  else
    echo "ok: $fixture"
  fi
done <<'TABLE'
Sound.vbs|0|2 passed, 0 failed
Sound.js|0|2 passed, 0 failed
SkippedCheck.vbs|1|FAIL: SkippedCheck.vbs ran 1 of its 2 planned checks: a check whose expression raised did not run (a call in an On Error Resume Next region, or in a try whose catch does not check)
SkippedCheck.js|1|FAIL: SkippedCheck.js ran 1 of its 2 planned checks: a check whose expression raised did not run (a call in an On Error Resume Next region, or in a try whose catch does not check)
NoPlan.vbs|1|FAIL: NoPlan.vbs announced no plan: a test script prints "plan: N", the number of checks it runs
DiesEarly.vbs|1|FAIL: DiesEarly.vbs ended without its completion line (uncaught script error?)
TABLE
echo "$problems problems"
[ "$problems" -eq 0 ]
