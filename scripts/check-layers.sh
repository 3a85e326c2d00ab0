#!/usr/bin/env bash
# Fails on an include between rooms of src/ that the layering does not allow.
#
# The rooms and the links each may have are one table, src/rooms.txt (the build adds and links
# the rooms from the same table). A room may include its own headers, the public contract
# ("calvix/..."), and the rooms listed for it. A room's tests may also include the test kit.
# The build holds the same rule (a room's headers are reachable only through its targets);
# this check says it in one place.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root/src"

declare -A allowed=()
while IFS= read -r line; do
  [[ "$line" =~ ^([a-z]+):(.*)$ ]] || continue
  allowed[${BASH_REMATCH[1]}]="$(echo ${BASH_REMATCH[2]})"
done <rooms.txt

failures=0
for room in */; do
  room="${room%/}"
  if [[ ! -v "allowed[$room]" ]]; then
    echo "src/$room: a folder with no line in src/rooms.txt"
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

for room in "${!allowed[@]}"; do
  if [[ ! -d "$room" ]]; then
    echo "src/rooms.txt: the room $room has no folder"
    failures=$((failures + 1))
  fi
  for link in ${allowed[$room]}; do
    if [[ ! -v "allowed[$link]" ]]; then
      echo "src/rooms.txt: $room links $link, which is no room"
      failures=$((failures + 1))
    fi
  done
done

if [[ $failures -gt 0 ]]; then
  echo "$failures break(s) of the layering"
  exit 1
fi
echo "layers: every include between rooms is allowed"
