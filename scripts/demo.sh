#!/usr/bin/env bash
# usage: demo.sh BUILD_DIR
# Registers the freshly built Calvix.dll in the private prefix and runs the support report; the
# same report is written as an HTML page to BUILD_DIR/artifacts/support-report.html.
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(dirname "$here")"
build="$(realpath "$1")"
prefix="$build/wineprefix"
"$here/wine-prefix.sh" up "$prefix" "$build/src/server/Calvix.dll"
trap '"$here/wine-prefix.sh" down "$prefix"' EXIT
. "$here/wine-env.sh" "$prefix"
out="$(mktemp)"
mkdir -p "$build/artifacts"
page="$build/artifacts/support-report.html"
wine cscript.exe //nologo "$(winpath "$root/examples/SupportReport.vbs")" "/html:$(winpath "$page")" \
  >"$out" 2>&1 </dev/null || true
tr -d '\r' <"$out"
rm -f "$out"
