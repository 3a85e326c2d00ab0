#!/usr/bin/env bash
# usage: demo.sh BUILD_DIR [32|64|wow64] [BUILD64_DIR]
# Registers the freshly built Calvix.dll in the private prefix and runs the support report with
# the prefix's default cscript.exe; the same report is written as an HTML page to
# BUILD_DIR/artifacts/support-report.html.
#   32     the 32-bit prefix (BUILD_DIR/wineprefix)
#   64     a 64-bit prefix (BUILD_DIR/wineprefix64x) as a 64-bit machine should be: both DLLs
#          registered, each with the regsvr32 of its own bitness (the 64-bit one is
#          BUILD64_DIR's), and the report run by the 64-bit cscript.exe of system32, the one a
#          user gets by typing cscript, against the 64-bit DLL
#   wow64  the 64-bit prefix BUILD_DIR/wineprefix64 with only the 32-bit DLL, the report run by
#          the 32-bit cscript.exe of syswow64
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(dirname "$here")"
build="$(realpath "$1")"
dlls=("$build/src/server/Calvix.dll")
case "${2:-32}" in
32) prefix="$build/wineprefix" ;;
64)
  prefix="$build/wineprefix64x"
  dlls+=("$(realpath "${3:?usage: $0 BUILD_DIR 64 BUILD64_DIR}")/src/server/Calvix.dll")
  ;;
wow64) prefix="$build/wineprefix64" ;;
*)
  echo "usage: $0 BUILD_DIR [32|64|wow64] [BUILD64_DIR]" >&2
  exit 2
  ;;
esac
"$here/wine-prefix.sh" up "$prefix" "${dlls[@]}"
trap '"$here/wine-prefix.sh" down "$prefix"' EXIT
. "$here/wine-env.sh" "$prefix"
out="$(mktemp)"
mkdir -p "$build/artifacts"
page="$build/artifacts/support-report.html"
# A report that hangs is stopped, as in the tests (the loader itself, since timeout runs no shell function).
timeout 600 "$CALVIX_WINE_LOADER" "$CALVIX_CSCRIPT" //nologo "$(winpath "$root/examples/SupportReport.vbs")" \
  "/html:$(winpath "$page")" >"$out" 2>&1 </dev/null || true
tr -d '\r' <"$out"
rm -f "$out"
