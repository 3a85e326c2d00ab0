#!/usr/bin/env bash
# usage: check-planted.sh PREFIX HOST PLANTED_DLL
# A copy of calvixhost.exe (HOST) unpacked into a folder that also holds stand-ins (PLANTED_DLL)
# named like the system libraries the host and Calvix load, the script run from there: the
# system's copies are loaded, the stand-ins never (each leaves "<name>.loaded" when loaded).
# Wine substitutes its own library for a file it finds by name unless told to load the file
# it found, as Windows does (a .drv by its full name). version.dll is not planted: Wine's own
# advapi32 imports it, found beside the program, so under Wine no program starts beside a
# loaded stand-in of it (on Windows advapi32 is mapped from the system with its imports); that
# neither the host nor Calvix imports it is checked on their import tables instead.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../../..")"
. "$root/scripts/wine-env.sh" "$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
names=(wintrust.dll crypt32.dll winspool.drv)
cp "$2" "$work/calvixhost.exe"
for name in "${names[@]}"; do cp "$3" "$work/$name"; done
cp "$here/planted/PlantedLibraries.vbs" "$work/"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;wintrust,crypt32,winspool.drv=n,b"
(cd "$work" && wine calvixhost.exe PlantedLibraries.vbs >"$work/out" 2>&1 </dev/null)
rc=$?
tr -d '\r' <"$work/out"
problems=0
for name in "${names[@]}"; do
  [ -e "$work/$name.loaded" ] && { echo "FAIL: the $name beside the host was loaded"; problems=$((problems + 1)); }
done
tr -d '\r' <"$work/out" >"$work/out.txt"
"$root/scripts/script-verdict.sh" PlantedLibraries.vbs "$work/out.txt" "$rc" || problems=$((problems + 1))
echo "$problems problems"
[ "$problems" -eq 0 ]
