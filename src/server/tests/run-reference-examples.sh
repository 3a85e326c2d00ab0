#!/usr/bin/env bash
# usage: run-reference-examples.sh PREFIX HOST REFERENCE.md
# Runs every VBScript example of the object reference exactly as the reference prints it: those
# it says run under cscript.exe with cscript.exe, those it says change the machine with the
# trusted host HOST (calvixhost.exe). Each example is one script test of one check, "it ran to
# its end": the plan and the completion line are appended after its last line, so an example
# that dies of a script error fails the verdict. It must also print something of its own.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
runner="$here/../../../scripts/run-script.sh"
prefix="$1"
host="$2"
reference="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Writes example N as $work/N.vbs and its host ("cscript" or "host") as $work/N.host.
awk -v dir="$work" '
  /^## / { inExamples = ($0 == "## Examples") }
  inExamples && /^### / { title = substr($0, 5) }
  inExamples && /^Shows .*Runs under: / { host = ($0 ~ /Runs under: \*calvixhost\.exe\*/) ? "host" : "cscript" }
  inExamples && /^```vbscript$/ { n++; file = dir "/" n ".vbs"; print host > (dir "/" n ".host");
                                 print title > (dir "/" n ".title"); code = 1; next }
  code && /^```$/ { code = 0; close(file); next }
  code { printf "%s\r\n", $0 > file }
' "$reference"

count="$(ls "$work"/*.vbs 2>/dev/null | wc -l)"
if [ "$count" -eq 0 ]; then
  echo "FAIL: no example found under \"## Examples\" in $reference"
  exit 1
fi

verdict=0
for example in "$work"/*.vbs; do
  stem="${example%.vbs}"
  title="$(cat "$stem.title")"
  printf 'WScript.Echo "plan: 1"\r\nWScript.Echo "1 passed, 0 failed"\r\n' >>"$example"
  case "$(cat "$stem.host")" in
  host) output="$("$runner" --host "$host" "$prefix" "$example")" ;;
  *) output="$("$runner" "$prefix" "$example")" ;;
  esac
  status=$?
  own="$(printf '%s\n' "$output" | grep -cvE '^(plan: 1|1 passed, 0 failed)$')"
  echo "---- $title ($(cat "$stem.host"))"
  printf '%s\n' "$output"
  if [ "$status" -ne 0 ]; then
    verdict=1
  elif [ "$own" -eq 0 ]; then
    echo "FAIL: the example \"$title\" printed nothing of its own"
    verdict=1
  fi
done
echo "$count examples run"
exit "$verdict"
