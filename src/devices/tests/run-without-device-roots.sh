#!/usr/bin/env bash
# usage: run-without-device-roots.sh DLL LOCKER SCRATCH SCRIPT
# Runs SCRIPT with cscript on a machine where neither device-class root can be opened.
# SCRATCH becomes a throwaway prefix, booted afresh; the DLL is registered there. Wine writes its display adapter under
# Control\Class whenever a process starts, so that root cannot stay deleted: LOCKER denies
# reading it instead, and the scratch prefix's wineserver is kept up so the lock holds for
# the run.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../../..")"
dll="$1"
locker="$2"
scratch="$(realpath -m "$3")"
script="$4"

remove_scratch() {
  if [ -d "$scratch" ]; then
    WINEPREFIX="$scratch" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$scratch"
  fi
}
remove_scratch
trap remove_scratch EXIT

. "$root/scripts/wine-env.sh" "$scratch"
log="$scratch.log"
fail() {
  echo "FAIL: $1 in $scratch (see $log)"
  exit 1
}
# A prefix of its own: the shared one keeps its registry in its live wineserver.
mkdir -p "$scratch"
wineboot -i >"$log" 2>&1 </dev/null || fail "wineboot failed"
wineserver -p >>"$log" 2>&1 </dev/null || true  # already up after wineboot
wine regsvr32 /s "$(winpath "$dll")" >>"$log" 2>&1 </dev/null || fail "regsvr32 failed"
win95_root='HKLM\SYSTEM\CurrentControlSet\Services\Class'
wine reg delete "$win95_root" /f >>"$log" 2>&1 </dev/null
wine reg query "$win95_root" >>"$log" 2>&1 </dev/null && fail "could not remove $win95_root"
wine "$locker" 'SYSTEM\CurrentControlSet\Control\Class' >>"$log" 2>&1 </dev/null || fail "could not lock Control\\Class"
"$root/scripts/run-script.sh" "$scratch" "$script"
