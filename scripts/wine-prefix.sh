#!/usr/bin/env bash
# usage: wine-prefix.sh up PREFIX DLL    boot the prefix if new, keep its wineserver up, register DLL
#        wine-prefix.sh down PREFIX      stop the prefix's wineserver (the registry is kept)
# A PREFIX whose folder name ends in "64" is booted 64-bit, and the 32-bit DLL is registered there
# with the 32-bit regsvr32 of syswow64 (wine-env.sh).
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
  timeout 120 "$CALVIX_WINE_LOADER" "$CALVIX_REGSVR32" /s "$(winpath "$dll")" >>"$log" 2>&1 </dev/null || {
    echo "regsvr32 failed to register $dll (see $log)" >&2
    exit 1
  }
  ;;
down)
  wineserver -k >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 up PREFIX DLL | down PREFIX" >&2
  exit 2
  ;;
esac
