#!/usr/bin/env bash
# usage: bench/find-files-scale.sh [BUILD_DIR] [COUNT...]   (default build/win32; run `make cross` first)
# FindFiles' result at scale, one process per run in the build's private 64-bit prefix (where the
# large-address-aware program has 4 GiB): made-up trees of COUNT matches of 236-byte paths, for
# the plain 32-bit program (2 GiB) and then the large-address-aware one, and 10,000,000 40-byte
# paths. Each line: program, count, path bytes, status, seconds, matches listed when the walk
# ended, peak MiB, result MiB (see bench/FindFilesScaleBench.cpp).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$repo/build/win32}")"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(2000000 2500000 3000000 3200000 3500000 4000000)
for program in FindFilesScaleBench FindFilesScaleBenchLargeAddress; do
  [ -f "$build/bench/$program.exe" ] || { echo "missing $build/bench/$program.exe: run make cross first" >&2; exit 1; }
done
"$repo/scripts/wine-prefix.sh" up "$build/wineprefix64" "$build/src/server/Calvix.dll"
. "$repo/scripts/wine-env.sh" "$build/wineprefix64"
out="$(mktemp)"
trap 'rm -f "$out"; "$repo/scripts/wine-prefix.sh" down "$build/wineprefix64"' EXIT
run() {
  timeout 600 wine "$(winpath "$build/bench/$1.exe")" "$2" "$3" >"$out" 2>&1 </dev/null || true
  tr -d '\r' <"$out" | sed -n "s/^scale /$1 /p"
}
for program in FindFilesScaleBench FindFilesScaleBenchLargeAddress; do
  for count in "${counts[@]}"; do run "$program" "$count" 236; done
  run "$program" 10000000 40
done
