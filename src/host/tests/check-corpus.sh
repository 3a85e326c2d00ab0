#!/usr/bin/env bash
# usage: check-corpus.sh PREFIX HOST
# Runs every script of corpus/ under Wine's cscript.exe and under calvixhost.exe (HOST), with the
# same arguments and standard input, and prints where the two differ: the output stream, the
# error stream and the exit code. It fails on a differing line that no entry of
# corpus/allowed-differences.txt explains, and on an entry that explains nothing any more.
. "$(dirname "$(realpath "$0")")/host-check.sh"
corpus="$here/corpus"
allowed="$corpus/allowed-differences.txt"

# The arguments of each script; every script reads the same standard input.
declare -A arguments=(
  [ParseOptions.vbs]='/out:report.txt /v delta Alpha "charlie brown" bravo'
  [ParseOptions.js]='/unit:kg 1.5 2 /round x 4'
)
printf 'first line\r\nsecond, longer line\r\n\r\nlast\r\n' >"$work/input.txt"

# record NAME PROGRAM ARGS...: what one run showed, as one text: the output stream, the error
# stream and the exit code, each line marked with where it came from, without CRs.
record() {
  local name="$1"
  shift
  timeout 60 "$CALVIX_WINE_LOADER" "$@" >"$work/out" 2>"$work/err" <"$work/input.txt"
  local rc=$?
  sed 's/\r$//; s/^/out: /' "$work/out" >"$work/$name"
  sed 's/\r$//; s/^/err: /' "$work/err" >>"$work/$name"
  echo "exit: $rc" >>"$work/$name"
}

# The allow-list: blocks of "SCRIPT SIDE" (SIDE: cscript or calvixhost, the host that printed
# the lines alone), then the lines, each an extended regular expression for a whole marked line
# and indented by two spaces, then "  why: " and the reason.
entries=()
block="" patterns=()
while IFS= read -r entry; do
  case "$entry" in
    '' | '#'*) ;;
    '  why: '?*)
      [ -n "$block" ] && [ "${#patterns[@]}" -gt 0 ] || fail "allowed-differences.txt: a reason without lines: $entry"
      for pattern in "${patterns[@]}"; do entries+=("$block|$pattern"); done
      block="" patterns=()
      ;;
    '  '?*)
      [ -n "$block" ] || fail "allowed-differences.txt: a line outside a block: $entry"
      patterns+=("${entry:2}")
      ;;
    *)
      [ -z "$block" ] || fail "allowed-differences.txt: the block $block has no reason"
      read -r script side rest <<<"$entry"
      if [ -n "$rest" ] || { [ "$side" != cscript ] && [ "$side" != calvixhost ]; }; then
        fail "allowed-differences.txt: a block starts with SCRIPT and SIDE (cscript or calvixhost): $entry"
      fi
      block="$script|$side" patterns=()
      ;;
  esac
done <"$allowed"
[ -z "$block" ] || fail "allowed-differences.txt: the block $block has no reason"
declare -A used=()

scripts=0
for path in "$corpus"/*.vbs "$corpus"/*.js; do
  script="$(basename "$path")"
  scripts=$((scripts + 1))
  eval "args=(${arguments[$script]:-})"
  record cscript "$CALVIX_CSCRIPT" //nologo "$(winpath "$path")" "${args[@]}"
  record calvixhost "$host" "$(winpath "$path")" "${args[@]}"
  # The folders the two hosts run from are not the same; the paths below them are.
  sed -i "s|$(winpath "$corpus" | sed 's/[\\.]/\\&/g')|<corpus>|g" "$work/cscript" "$work/calvixhost"
  echo "== $script (- cscript.exe, + calvixhost.exe)"
  if diff -U 1000 "$work/cscript" "$work/calvixhost" >"$work/diff"; then
    echo "   the same: $(wc -l <"$work/calvixhost") lines"
    continue
  fi
  tail -n +4 "$work/diff" | sed 's/^/   /'
  while IFS= read -r line; do
    case "$line" in
      -*) side=cscript ;;
      +*) side=calvixhost ;;
      *) continue ;;
    esac
    text="${line:1}"
    explained=""
    for i in "${!entries[@]}"; do
      IFS='|' read -r entryScript entrySide _ <<<"${entries[$i]}"
      pattern="${entries[$i]#*|*|}"
      if [ "$entryScript" = "$script" ] && [ "$entrySide" = "$side" ] && [[ "$text" =~ ^($pattern)$ ]]; then
        explained=1
        used[$i]=1
        break
      fi
    done
    [ -n "$explained" ] || fail "$script: a difference no entry explains ($side alone): $text"
  done < <(tail -n +4 "$work/diff")
done

for i in "${!entries[@]}"; do
  [ -n "${used[$i]:-}" ] || fail "allowed-differences.txt explains a difference that no longer shows: ${entries[$i]}"
done
[ "$scripts" -ge 8 ] || fail "only $scripts scripts in the corpus"
echo "$scripts scripts, ${#entries[@]} allowed differences, $problems problems"
[ "$problems" -eq 0 ]
