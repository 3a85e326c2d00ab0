# Sourced by the report tests that count their checks: check WHAT COMMAND... runs one check and
# counts it; checks_done PLANNED prints the closing line and fails unless every planned check passed.
passed=0
failed=0
check() {
  local what="$1"
  shift
  if "$@" >/dev/null 2>&1; then
    echo "ok: $what"
    passed=$((passed + 1))
  else
    echo "FAIL: $what"
    failed=$((failed + 1))
  fi
}
checks_done() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] && [ "$passed" -eq "$1" ]
}
