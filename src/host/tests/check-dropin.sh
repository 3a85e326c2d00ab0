#!/usr/bin/env bash
# usage: check-dropin.sh PREFIX HOST
# calvixhost.exe (HOST) as a drop-in for cscript.exe: a script that uses only what Wine's
# cscript.exe has prints the same under both; the members cscript.exe lacks under Wine (the
# streams, named arguments, Timeout) work as the Windows script host documents; //nologo, //B
# and //T:nn do what they do for cscript.exe; an engine error without a text of its own gets the
# language's standard text.
. "$(dirname "$(realpath "$0")")/host-check.sh"
scripts="$here/dropin"
# run NAME PROGRAM ARGS...: output and error streams apart, without CRs, the exit code in NAME.rc.
run() {
  local name="$1"
  shift
  timeout 60 "$CALVIX_WINE_LOADER" "$@" >"$work/$name.out" 2>"$work/$name.err" <"${input:-/dev/null}"
  echo $? >"$work/$name.rc"
  sed -i 's/\r$//' "$work/$name.out" "$work/$name.err"
}
rc() { cat "$work/$1.rc"; }

# The same script, the same output.
for script in SameUnderBoth.vbs SameUnderBoth.js; do
  run "cscript-$script" cscript.exe //nologo "$(winpath "$scripts/$script")" plain "two words"
  run "host-$script" "$host" //nologo "$(winpath "$scripts/$script")" plain "two words"
  grep -qx "1 passed, 0 failed" "$work/cscript-$script.out" || fail "$script did not run to its end under cscript.exe"
  diff -u "$work/cscript-$script.out" "$work/host-$script.out" >"$work/diff" ||
    fail "$script prints differently (- cscript.exe, + calvixhost.exe): $(cat "$work/diff")"
done

# The members Wine's cscript.exe lacks, with two lines on standard input.
printf 'first line\r\nsecond line\r\n' >"$work/input.txt"
for script in CscriptMembers.vbs CscriptMembers.js; do
  input="$work/input.txt" run "members-$script" "$host" "$(winpath "$scripts/$script")" /out:file.txt /verbose plain \
    "two words"
  cat "$work/members-$script.out"
  "$root/scripts/script-verdict.sh" "$script" "$work/members-$script.out" "$(rc "members-$script")" ||
    fail "$script failed, ran fewer checks than it planned or did not run to its end"
done
# The streams of the VBScript run.
members="$work/members-CscriptMembers.vbs"
grep -qx "out: ab" "$members.out" && grep -qx "out: line" "$members.out" ||
  fail "StdOut.Write and WriteLine did not reach the output stream"
grep -qx "err: line" "$members.err" || fail "StdErr.WriteLine did not reach the error stream"
grep -q "err: line" "$members.out" && fail "StdErr.WriteLine reached the output stream"
sed -n '/^usage:$/,/^:usage$/p' "$members.out" | grep -qvx 'usage:\|:usage' &&
  fail "ShowUsage of a .vbs printed something: $(sed -n '/^usage:$/,/^:usage$/p' "$members.out")"

# //T:nn ends a script that runs too long, with cscript.exe's message.
run forever "$host" //T:1 "$(winpath "$scripts/RunsForever.vbs")"
[ "$(rc forever)" = 1 ] || fail "//T:1 exit code $(rc forever), expected 1"
grep -qF "Script execution time was exceeded on script" "$work/forever.err" ||
  fail "//T:1 did not say why it ended the script: $(cat "$work/forever.err")"

# WScript.Timeout: reads //T's limit; 0 lifts it; a new limit counts from the start.
run timeout "$host" //T:1 "$(winpath "$scripts/ChangesTimeout.vbs")"
cat "$work/timeout.out" "$work/timeout.err"
[ "$(rc timeout)" = 1 ] || fail "a script over its WScript.Timeout exits $(rc timeout), expected 1"
grep -qx "timeout 1" "$work/timeout.out" || fail "WScript.Timeout does not read //T:1"
grep -qx "outlived //T:1" "$work/timeout.out" || fail "WScript.Timeout = 0 did not lift //T:1"
grep -qF "Script execution time was exceeded on script" "$work/timeout.err" ||
  fail "WScript.Timeout = 3 did not end the script: $(cat "$work/timeout.err")"

# Engine errors without a text of their own get the language's standard text for their number
# (Wine's VBScript reports a division by zero as DISP_E_DIVBYZERO, Windows' as 11).
for case in "DividesByZero.vbs:Microsoft VBScript runtime error: Division by zero \((0x800A000B|0x80020012)\)" \
  "WrongArgumentCount.vbs:Microsoft VBScript runtime error: Wrong number of arguments or invalid property assignment \(0x800A01C2\)"; do
  script="${case%%:*}"
  run texts "$host" "$(winpath "$scripts/$script")"
  [ "$(rc texts)" = 1 ] || fail "$script exits $(rc texts), expected 1"
  grep -qE "[\\]$script\([0-9]+, [0-9]+\) ${case#*:}\$" "$work/texts.err" ||
    fail "$script: the error lacks its standard text: $(cat "$work/texts.err")"
done

# An engine error without a text of its own; under //B not shown, but still the exit code 1.
run compile "$host" "$(winpath "$scripts/FailsToCompile.vbs")"
[ "$(rc compile)" = 1 ] || fail "a compilation error exits $(rc compile), expected 1"
grep -qE 'compilation error: [A-Za-z].* \(0x[0-9A-F]{8}\)$' "$work/compile.err" ||
  fail "the compilation error has no readable text: $(cat "$work/compile.err")"
run batch "$host" //B "$(winpath "$scripts/FailsToCompile.vbs")"
[ "$(rc batch)" = 1 ] || fail "under //B a failing script exits $(rc batch), expected 1"
[ -s "$work/batch.err" ] && fail "under //B the script error was shown: $(cat "$work/batch.err")"

# A wrong command line: exit code 2 and the usage.
run unknown "$host" //Z "$(winpath "$scripts/SameUnderBoth.vbs")"
[ "$(rc unknown)" = 2 ] || fail "an unknown option exits $(rc unknown), expected 2"
grep -q "unknown option //Z" "$work/unknown.err" || fail "an unknown option is not named"

echo "$problems problems"
[ "$problems" -eq 0 ]
