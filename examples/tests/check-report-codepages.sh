#!/usr/bin/env bash
# usage: check-report-codepages.sh WORKDIR DLL SCHEMA
# The reports keep text beyond ASCII whatever the system's code page. For code pages 1251 and
# 932 it boots a throwaway prefix under WORKDIR with a matching LANG (the locales are compiled
# into WORKDIR: Wine takes its ANSI code page from the Unix locale, and a process started with
# another LANG would rewrite the prefix's International settings), registers DLL, gives the
# system a product name in Cyrillic, Polish and Japanese, and runs the VBScript report (/json and
# /html) and the JScript one (/html). The documents must be plain ASCII, the JSON valid against
# SCHEMA, the page must declare UTF-8, and both must hold the product name's characters that the
# code page has (Calvix reads the registry through it: the rest arrive as its stand-ins).
# The reports run on a terminal: Wine's cscript crashes echoing double-byte text into a file or
# a pipe.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../..")"
workdir="$(realpath -m "$1")"
dll="$(realpath "$2")"
schema="$(realpath "$3")"
product='Тест Zażółć 日本語'
# code page | locale | the text each document must hold
runs=("1251|ru_RU|Тест" "932|ja_JP|Тест 日本語")

checks=0
for run in "${runs[@]}"; do
  IFS='|' read -r _ _ kept <<<"$run"
  checks=$((checks + 4 + 3 * $(wc -w <<<"$kept")))
done
echo "plan: $checks"
. "$here/report-checks.sh"
ascii() { ! LC_ALL=C grep -q -P '[^\x00-\x7F]' "$1"; }
# The text of an HTML page, its character references resolved.
page_text() { /usr/bin/python3 -c 'import html, sys; print(html.unescape(open(sys.argv[1]).read()))' "$1"; }
# grep reads to the end: with pipefail an early exit of grep -q would fail the writer on its closed pipe.
has_page_text() { page_text "$1" | grep -F -- "$2" >/dev/null; }
valid() {
  /usr/bin/python3 - "$schema" "$1" <<'PY'
import json, sys
import jsonschema
jsonschema.Draft202012Validator(json.load(open(sys.argv[1]))).validate(json.load(open(sys.argv[2])))
PY
}
product_is() { jq -e --arg t "$2" 'any(.sections[].items[]; .label == "Product name" and (.value | contains($t)))' "$1"; }
# Runs a command on a terminal of its own and keeps what it printed (escape sequences removed).
on_terminal() {
  local log="$1"
  shift
  timeout 200 script -qefc "$(printf '%q ' "$@")" "$log.raw" </dev/null >/dev/null 2>&1
  local rc=$?
  sed -e 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$log.raw" | tr -d '\r' >"$log"
  return $rc
}

export LOCPATH="$workdir/locales"
mkdir -p "$LOCPATH"
for run in "${runs[@]}"; do
  IFS='|' read -r codepage locale kept <<<"$run"
  [ -d "$LOCPATH/$locale.UTF-8" ] || localedef -i "$locale" -f UTF-8 "$LOCPATH/$locale.UTF-8" \
    || echo "localedef failed for $locale.UTF-8"
  prefix="$workdir/prefix-$codepage"
  out="$workdir/out-$codepage"
  rm -rf "$prefix" "$out"
  mkdir -p "$out"
  (
    export LANG="$locale.UTF-8" LC_ALL="$locale.UTF-8"
    "$root/scripts/wine-prefix.sh" up "$prefix" "$dll" || echo "the prefix for code page $codepage did not come up"
    . "$root/scripts/wine-env.sh" "$prefix"
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion]\r\n"ProductName"="%s"\r\n' \
      "$product" | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$out/product.reg"
    timeout 60 "$CALVIX_WINE_LOADER" regedit /s "$(winpath "$out/product.reg")" </dev/null
    acp="$(timeout 60 "$CALVIX_WINE_LOADER" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP </dev/null | tr -d '\r' | awk '/ACP/ {print $3}')"
    echo "code page $acp in $prefix"
    [ "$acp" = "$codepage" ] || echo "the prefix has code page $acp, not $codepage" >"$out/wrong-codepage"
    on_terminal "$out/vbs.txt" "$CALVIX_WINE_LOADER" "$CALVIX_CSCRIPT" //nologo "$(winpath "$root/examples/SupportReport.vbs")" \
      "/json:$(winpath "$out/report.json")" "/html:$(winpath "$out/report.html")"
    echo "$?" >"$out/vbs.rc"
    on_terminal "$out/js.txt" "$CALVIX_WINE_LOADER" "$CALVIX_CSCRIPT" //nologo "$(winpath "$root/examples/SupportReport.js")" \
      "/html:$(winpath "$out/report-js.html")"
    echo "$?" >"$out/js.rc"
    wineserver -k 2>/dev/null
  )
  grep -a "Product name" "$out/vbs.txt"
  check "$codepage: the prefix runs with code page $codepage, both reports ran to their end and exited 0" \
    test ! -e "$out/wrong-codepage" -a "$(cat "$out/vbs.rc")$(cat "$out/js.rc")" = 00 \
    -a "$(grep -cxF 'End of report' "$out/vbs.txt" "$out/js.txt" | grep -c ':1$')" = 2
  check "$codepage: the JSON document is plain ASCII and valid" eval 'ascii "$out/report.json" && valid "$out/report.json"'
  check "$codepage: both pages are plain ASCII" eval 'ascii "$out/report.html" && ascii "$out/report-js.html"'
  check "$codepage: both pages declare UTF-8" eval 'grep -qF "<meta charset=\"utf-8\">" "$out/report.html" &&
    grep -qF "<meta charset=\"utf-8\">" "$out/report-js.html"'
  for word in $kept; do
    check "$codepage: the JSON product name holds $word" product_is "$out/report.json" "$word"
    check "$codepage: the VBScript page holds $word" has_page_text "$out/report.html" "$word"
    check "$codepage: the JScript page holds $word" has_page_text "$out/report-js.html" "$word"
  done
done
# The prefixes are kept only for a run that failed.
checks_done "$checks" && rm -rf "$workdir"/prefix-*
