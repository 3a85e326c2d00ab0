#!/usr/bin/env bash
# usage: demo.sh BUILD_DIR [32|64]
# Registers the freshly built Calvix.dll in the private prefix and runs the support report; the
# same report is written as an HTML page to BUILD_DIR/artifacts/support-report.html. With 64 the
# prefix is the 64-bit one (BUILD_DIR/wineprefix64), where the DLL is registered and the report
# run with the 32-bit tools of syswow64, as on 64-bit Windows.
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(dirname "$here")"
build="$(realpath "$1")"
case "${2:-32}" in
32) prefix="$build/wineprefix" ;;
64) prefix="$build/wineprefix64" ;;
*)
  echo "usage: $0 BUILD_DIR [32|64]" >&2
  exit 2
  ;;
esac
"$here/wine-prefix.sh" up "$prefix" "$build/src/server/Calvix.dll"
trap '"$here/wine-prefix.sh" down "$prefix"' EXIT
. "$here/wine-env.sh" "$prefix"
out="$(mktemp)"
mkdir -p "$build/artifacts"
page="$build/artifacts/support-report.html"
wine "$CALVIX_CSCRIPT" //nologo "$(winpath "$root/examples/SupportReport.vbs")" "/html:$(winpath "$page")" \
  >"$out" 2>&1 </dev/null || true
tr -d '\r' <"$out"
rm -f "$out"
