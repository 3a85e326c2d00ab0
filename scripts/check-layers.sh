#!/usr/bin/env bash
# Fails on an include between rooms of src/ that the layering does not allow.
#
# A room may include its own headers, the public contract ("calvix/..."), and the rooms listed
# for it below. A room's tests may also include the test kit. The build holds the same rule
# (a room's headers are reachable only through its targets); this table says it in one place.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root/src"

declare -A allowed=(
  [platform]=""
  [pattern]="platform"
  [contract]="platform"
  [com]="platform"
  [gate]="platform com"
  [spooler]="platform com gate"
  [devices]="platform com gate"
  [files]="platform com gate pattern"
  [registry]="platform com gate pattern"
  [ini]="platform com gate"
  [sysinfo]="platform com gate"
  [server]="platform com gate spooler devices files registry ini sysinfo pattern"
  [host]="platform com gate"
  [testkit]="platform com"
)

failures=0
for room in */; do
  room="${room%/}"
  if [[ ! -v "allowed[$room]" ]]; then
    echo "src/$room: a folder with no entry in the layer table"
    failures=$((failures + 1))
    continue
  fi
  while IFS= read -r line; do
    file="${line%%:*}"
    target="$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"${line#*:}")"
    [[ "$target" == "$room" || "$target" == calvix ]] && continue
    [[ -v "allowed[$target]" ]] || continue  # not a room (a system or generated folder)
    permitted=" ${allowed[$room]} "
    if [[ "$file" == */tests/* || "$file" == *_test.cpp || "$file" == *_fuzz.cpp ]]; then
      permitted+=" testkit "
    fi
    if [[ "$permitted" != *" $target "* ]]; then
      echo "src/$file: $room may not include $target (${line#*:})"
      failures=$((failures + 1))
    fi
  done < <(grep -rnoE '#include "[a-z]+/[^"]+"' "$room" | sed -E 's/^([^:]+):[0-9]+:/\1:/')
done

if [[ $failures -gt 0 ]]; then
  echo "$failures include(s) against the layering"
  exit 1
fi
echo "layers: every include between rooms is allowed"
