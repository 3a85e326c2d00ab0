#!/usr/bin/env bash
# usage: run-without-device-roots.sh PREFIX DLL LOCKER SCRATCH SCRIPT
# Runs SCRIPT with cscript on a machine where neither device-class root can be opened.
# SCRATCH becomes a throwaway prefix with a copy of PREFIX's registry (drive C is shared and
# only read); the DLL is registered there. Wine writes its display adapter under
# Control\Class whenever a process starts, so that root cannot stay deleted: LOCKER denies
# reading it instead, and the scratch prefix's wineserver is kept up so the lock holds for
# the run. The shared prefix is never changed.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../../..")"
source_prefix="$(realpath "$1")"
dll="$2"
locker="$3"
scratch="$(realpath -m "$4")"
script="$5"

remove_scratch() {
  if [ -d "$scratch" ]; then
    WINEPREFIX="$scratch" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$scratch"
  fi
}
remove_scratch
trap remove_scratch EXIT

mkdir -p "$scratch/dosdevices"
cp "$source_prefix/system.reg" "$source_prefix/user.reg" "$source_prefix/userdef.reg" \
   "$source_prefix/.update-timestamp" "$scratch/"
ln -s "$source_prefix/drive_c" "$scratch/drive_c"
ln -s ../drive_c "$scratch/dosdevices/c:"
ln -s / "$scratch/dosdevices/z:"

. "$root/scripts/wine-env.sh" "$scratch"
log="$scratch.log"
fail() {
  echo "FAIL: $1 in $scratch (see $log)"
  exit 1
}
wineserver -p >"$log" 2>&1 </dev/null || fail "wineserver did not start"
wine regsvr32 /s "$(winpath "$dll")" >>"$log" 2>&1 </dev/null || fail "regsvr32 failed"
win95_root='HKLM\SYSTEM\CurrentControlSet\Services\Class'
wine reg delete "$win95_root" /f >>"$log" 2>&1 </dev/null
wine reg query "$win95_root" >>"$log" 2>&1 </dev/null && fail "could not remove $win95_root"
wine "$locker" 'SYSTEM\CurrentControlSet\Control\Class' >>"$log" 2>&1 </dev/null || fail "could not lock Control\\Class"
"$root/scripts/run-script.sh" "$scratch" "$script"
