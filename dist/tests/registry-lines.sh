#!/usr/bin/env bash
# usage: registry-lines.sh FILE.reg...
# Prints a Wine registry file as sorted lines "key<TAB>value", one per value and one for each
# key itself, without the time stamps Wine keeps per key. Key paths are lower-cased, as the
# registry compares them without case; a value that runs over several lines stays whole.
set -euo pipefail
for file in "$@"; do
  root=""
  case "${file##*/}" in
  system.reg) root="hklm" ;;
  user.reg) root="hkcu" ;;
  userdef.reg) root="hku\\.default" ;;
  esac
  awk -v root="$root" '
    /^\[/ {
      key = $0
      sub(/\] [0-9]+$/, "]", key)
      key = root "\\" tolower(substr(key, 2, length(key) - 2))
      print key
      pending = ""
      next
    }
    /^#/ || /^$/ || /^WINE REGISTRY/ || /^;;/ { next }
    key != "" {
      line = pending $0
      if (line ~ /\\$/) { pending = substr(line, 1, length(line) - 1); next }
      pending = ""
      print key "\t" line
    }' "$file"
done | LC_ALL=C sort
