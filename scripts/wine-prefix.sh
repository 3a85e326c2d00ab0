#!/usr/bin/env bash
# usage: wine-prefix.sh up PREFIX DLL [DLL64]  boot the prefix if new, keep its wineserver up, register DLL
#        wine-prefix.sh down PREFIX              stop the prefix's wineserver (the registry is kept)
# A PREFIX whose folder name ends in "64" or "64x" is booted 64-bit, and the 32-bit DLL is
# registered there with the 32-bit regsvr32 of syswow64; DLL64, the 64-bit DLL, is registered
# with the 64-bit regsvr32 of system32 (wine-env.sh).
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
cmd="$1"
. "$here/wine-env.sh" "$2"
log="$WINEPREFIX.log"

case "$cmd" in
up)
  dll="$3"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    # The first Wine process starts the prefix's services, which keep its output open:
    # never give it a pipe.
    timeout 300 "$CALVIX_WINE_LOADER" wineboot -i >"$log" 2>&1 </dev/null || {
      echo "wineboot failed for $WINEPREFIX (see $log)" >&2
      exit 1
    }
  fi
  wineserver -p >>"$log" 2>&1 </dev/null || true
  timeout 120 "$CALVIX_WINE_LOADER" "$CALVIX_REGSVR32_X86" /s "$(winpath "$dll")" >>"$log" 2>&1 </dev/null || {
    echo "regsvr32 failed to register $dll (see $log)" >&2
    exit 1
  }
  if [ -n "${4:-}" ]; then
    timeout 120 "$CALVIX_WINE_LOADER" 'C:\windows\system32\regsvr32.exe' /s "$(winpath "$4")" >>"$log" 2>&1 </dev/null || {
      echo "the 64-bit regsvr32 failed to register $4 (see $log)" >&2
      exit 1
    }
  fi
  ;;
down)
  wineserver -k >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 up PREFIX DLL | down PREFIX" >&2
  exit 2
  ;;
esac
