#!/usr/bin/env bash
# usage: check-imports.sh OBJDUMP MODULE...
# Every library a shipped module imports is one the system always maps from its own folder (a
# known library): any other import would be looked for first beside the program that loads it,
# which for a zip install is the user's own folder. Such a library is loaded at run time from
# the system folder instead.
set -uo pipefail
objdump="$1"
shift
known=(advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32 msctf msvcrt normaliz nsi
  ntdll ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32 wldap32 ws2_32)
problems=0
for module in "$@"; do
  imports="$("$objdump" -p "$module" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sed 's/\.dll$//')"
  [ -n "$imports" ] || { echo "FAIL: no import table read from $module"; problems=$((problems + 1)); }
  for library in $imports; do
    printf '%s\n' "${known[@]}" | grep -qxF "$library" ||
      { echo "FAIL: $(basename "$module") imports $library, which is not a known library"; problems=$((problems + 1)); }
  done
done
echo "$problems problems"
[ "$problems" -eq 0 ]
