#!/usr/bin/env bash
# usage: render-report.sh PREFIX ARTIFACT_DIR
# Writes the support report as an HTML page, renders it in headless Chromium, checks that the
# rendered page holds every section heading, and keeps the page and a screenshot of it in
# ARTIFACT_DIR (support-report.html, support-report.png).
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../..")"
prefix="$1"
artifacts="$(realpath -m "$2")"
mkdir -p "$artifacts"
page="$artifacts/support-report.html"
shot="$artifacts/support-report.png"
rm -f "$page" "$shot"

browser="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$browser" ]; then
  echo "FAIL: chromium is not on PATH (scripts/install-deps.sh installs it)"
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$root/scripts/wine-env.sh" "$prefix"
wine "$CALVIX_CSCRIPT" //nologo "$(winpath "$root/examples/SupportReport.vbs")" "/html:$(winpath "$page")" \
  >"$work/report.txt" 2>&1 </dev/null
if [ ! -s "$page" ]; then
  tr -d '\r' <"$work/report.txt"
  echo "FAIL: the report wrote no HTML page"
  exit 1
fi

# A fresh profile each run, nothing fetched from the network, no sandbox only when the
# sandbox cannot work (as root).
flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
       --disable-sync "--user-data-dir=$work/profile")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)

timeout 120 "$browser" "${flags[@]}" --dump-dom "file://$page" >"$work/dom.html" 2>"$work/chromium-dom.log"
timeout 120 "$browser" "${flags[@]}" --hide-scrollbars --window-size=1100,4200 "--screenshot=$shot" "file://$page" \
  >"$work/chromium-shot.log" 2>&1

problems=0
fail() { echo "FAIL: $*"; problems=$((problems + 1)); }
[ -s "$work/dom.html" ] || { cat "$work/chromium-dom.log"; fail "chromium rendered no DOM"; }
while IFS= read -r heading; do
  [ -n "$heading" ] || continue
  html="${heading//&/&amp;}"
  grep -qF "<h2>$html</h2>" "$work/dom.html" || fail "the rendered page lacks the section \"$heading\""
done <"$here/report-sections.txt"
grep -qF "<h1>Calvix support report</h1>" "$work/dom.html" || fail "the rendered page lacks its title"
if [ -s "$shot" ]; then
  echo "screenshot: $shot"
else
  cat "$work/chromium-shot.log"
  fail "chromium took no screenshot"
fi
echo "page: $page"
echo "$(wc -l <"$here/report-sections.txt") sections checked, $problems problems"
[ "$problems" -eq 0 ]
