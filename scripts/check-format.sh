#!/usr/bin/env bash
# usage: check-format.sh [--fix] [ROOT]
# The C++ sources of the tree in the one formatter configuration (.clang-format): fails naming
# every file that clang-format would change, and with --fix (make format) changes them. The
# resource scripts (*.rc, *.rc.inc) are no C++: the formatter would fold their statements, so
# they are left out, as is anything the build generates (it lives in build/, which git ignores).
set -euo pipefail
fix=""
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
root="${1:-$(dirname "$0")/..}"
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' '*.inc' | grep -v '\.rc\.inc$')
else
  mapfile -t files < <(find src include bench examples -name '*.cpp' -o -name '*.h' -o -name '*.inc' | grep -v '\.rc\.inc$')
fi
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no C++ source found under $root"; exit 1; }
if [ -n "$fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>"${TMPDIR:-/tmp}/calvix-format.$$"; then
  grep -o '^[^:]*\.\(cpp\|h\|inc\):[0-9]*' "${TMPDIR:-/tmp}/calvix-format.$$" | sort -u | sed 's/^/unformatted: /'
  rm -f "${TMPDIR:-/tmp}/calvix-format.$$"
  echo "FAIL: clang-format would change the lines above; make format mends them"
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/calvix-format.$$"
echo "${#files[@]} files formatted"
