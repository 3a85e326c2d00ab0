#!/usr/bin/env bash
# usage: bench/find-files.sh [BUILD_DIR [PREFIX CSCRIPT]]   (default build/win32; run `make cross` first)
# Registers Calvix.dll in the build's private prefix, generates 50,000 files in 2,000
# directories in the prefix's temporary folder (once), and prints the time of FindFiles next to
# a plain FindFirstFileA walk and a FileSystemObject walk in VBScript, with the ratios.
# Given a PREFIX (one its caller has set up, e.g. the 64-bit bench prefix) and the Windows path
# of the CSCRIPT to walk with, it runs BUILD_DIR's programs there instead (the 64-bit build's
# programs with the 64-bit cscript, or the 32-bit ones with syswow64's).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$repo/build/win32}")"
bench="$build/bench/FindFilesBench.exe"
[ -f "$bench" ] || { echo "missing $bench: run make cross first" >&2; exit 1; }
prefix="${2:-$build/wineprefix}"
cscript="${3:-cscript.exe}"
[ -n "${2:-}" ] || "$repo/scripts/wine-prefix.sh" up "$prefix" "$build/src/server/Calvix.dll"
. "$repo/scripts/wine-env.sh" "$prefix"
out="$(mktemp)"
trap 'rm -f "$out"; "$repo/scripts/wine-prefix.sh" down "$prefix"' EXIT

wine "$(winpath "$bench")" root >"$out" 2>&1 </dev/null
root="$(tr -d '\r' <"$out" | tail -n 1)"
wine "$(winpath "$bench")" generate "$root" >"$out" 2>&1 </dev/null || { cat "$out"; exit 1; }
tr -d '\r' <"$out"
# Wall time of a script run, in seconds.
run_walk() {
  local start end
  start="$(date +%s.%N)"
  wine "$cscript" //nologo "$(winpath "$repo/bench/FsoWalk.vbs")" "$1" >"$out" 2>&1 </dev/null
  end="$(date +%s.%N)"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
startup="$(run_walk -)"
walk="$(run_walk "$root")"
fso_files="$(tr -d '\r' <"$out" | tail -n 1)"
fso_seconds="$(awk -v a="$startup" -v b="$walk" 'BEGIN { printf "%.3f", b - a }')"
wine "$(winpath "$bench")" measure "$root" "$fso_seconds" "$fso_files" >"$out" 2>&1 </dev/null || { cat "$out"; exit 1; }
tr -d '\r' <"$out"
# The search's own walk with 1, 2, 4 and 8 listing threads, then on two processors only.
wine "$(winpath "$bench")" threads "$root" 1 2 4 8 >"$out" 2>&1 </dev/null || { cat "$out"; exit 1; }
tr -d '\r' <"$out"
# The platform's own floor for listing in parallel: plain FindFirstFileA/FindNextFileA from 1, 2,
# 4 and 8 threads of one process, then the tree split between 1, 2, 4 and 8 processes started together
# (each prints its own listing time; the slowest is the whole).
wine "$(winpath "$bench")" platform "$root" 1 2 4 8 >"$out" 2>&1 </dev/null || { cat "$out"; exit 1; }
tr -d '\r' <"$out"
for processes in 1 2 4 8; do
  start="$(awk -v n="$(date +%s.%N)" 'BEGIN { printf "%.3f", n + 3 }')"
  for ((part = 0; part < processes; part++)); do
    wine "$(winpath "$bench")" part "$root" "$part" "$processes" "$start" >"$out.$part" 2>&1 </dev/null &
  done
  wait
  for ((part = 0; part < processes; part++)); do tr -d '\r' <"$out.$part"; rm -f "$out.$part"; done |
    awk -v n="$processes" '$1 == "part" { if ($3 > worst) worst = $3; files += $4 }
      END { printf "platform-processes %d %.4f %d\n", n, worst, files }'
done
if command -v taskset >/dev/null; then
  taskset -c 0,1 wine "$(winpath "$bench")" threads "$root" 1 2 4 8 >"$out" 2>&1 </dev/null || { cat "$out"; exit 1; }
  tr -d '\r' <"$out" | sed 's/^/two-cores /'
fi
