#!/usr/bin/env bash
# usage: object-reference.sh check|write PREFIX TOOL REFERENCE.md
# Generates the object reference from the registered type library; "check" fails when the
# checked-in file differs, "write" replaces it.
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
mode="$1"
. "$here/wine-env.sh" "$2"
tool="$3"
reference="$4"
generated="$(mktemp --suffix=.md)"
trap 'rm -f "$generated"' EXIT
wine "$tool" "$(winpath "$generated")" >/dev/null 2>&1 </dev/null
case "$mode" in
check)
  if ! diff -u "$reference" "$generated"; then
    echo "docs/object-reference.md differs from the registered type library: run 'make docs'" >&2
    exit 1
  fi
  ;;
write) cp "$generated" "$reference" ;;
esac
