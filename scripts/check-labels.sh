#!/usr/bin/env bash
# usage: check-labels.sh CTEST BUILD_DIR
# Fails on a test of the build without a label: make check ROOM=... chooses tests by the label
# of their room, and a test without one would never run there. The prefix fixtures belong to
# no room (ctest adds them to whichever tests need them).
set -euo pipefail
unlabelled="$("$1" --test-dir "$2" -N -LE . | sed -n 's/^ *Test *#[0-9]*: //p' |
  grep -vE '^wineprefix(64|64x)?\.(up|down)$' || true)"
if [[ -n "$unlabelled" ]]; then
  echo "tests without a room label (give them one with calvix_room_label in their folder's CMakeLists.txt):"
  echo "$unlabelled"
  exit 1
fi
echo "labels: every test names its room"
