#!/usr/bin/env bash
# usage: run-both-hosts.sh PREFIX SCRIPT
# Runs a test script twice in a 64-bit prefix where both DLLs are registered: with the 32-bit
# cscript of syswow64 (the 32-bit DLL) and with the 64-bit cscript of system32 (the 64-bit DLL).
# Each run must pass script-verdict.sh, and the two must print the same, apart from the lines
# that begin with "bitness:" (the facts that are the process's own).
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
. "$here/wine-env.sh" "$1"
script="$2"
name="$(basename "$script")"
if [ "$WINEARCH" != win64 ]; then
  echo "FAIL: $name: $WINEPREFIX is not a 64-bit prefix"
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
verdict=0
for bits in 32 64; do
  case $bits in
  32) cscript='C:\windows\syswow64\cscript.exe' ;;
  64) cscript='C:\windows\system32\cscript.exe' ;;
  esac
  wine "$cscript" //nologo "$(winpath "$script")" >"$work/$bits" 2>&1 </dev/null
  rc=$?
  sed -i 's/\r$//' "$work/$bits"
  echo "---- $bits-bit host ($cscript)"
  cat "$work/$bits"
  "$here/script-verdict.sh" "$name ($bits-bit host)" "$work/$bits" "$rc" || verdict=1
  grep -v '^bitness:' "$work/$bits" >"$work/$bits.answers"
done
if ! diff -u --label "32-bit host" --label "64-bit host" "$work/32.answers" "$work/64.answers"; then
  echo "FAIL: $name: the two hosts answer differently"
  verdict=1
fi
exit $verdict
