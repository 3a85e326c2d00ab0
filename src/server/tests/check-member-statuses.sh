#!/usr/bin/env bash
# usage: check-member-statuses.sh SOURCE_DIR REFERENCE.md
# The statuses of the object reference against the code: every status that a room's member code
# names (E_..., S_FALSE, StatusFromWin32(ERROR_...), a status written as a number) must be
# listed in the reference's "## Statuses" section, in the paragraph on what every member may
# return or in a row of one of that room's interfaces. Comments are left out; so are statuses
# the code only compares.
set -uo pipefail
source_dir="$1"
reference="$2"

# The rooms whose classes the library publishes, with their interfaces.
declare -A interfaces=(
  [devices]="IOrvDeviceUtil IOrvDevice"
  [files]="IOrvFileUtil"
  [ini]="IOrvIniFileUtil"
  [registry]="IOrvRegUtil"
  [spooler]="IOrvSpoolerEnum IOrvSpoolerRead IOrvPrintersCollection IOrvPJobsCollection IOrvPDriversCollection
             IOrvPMonitorsCollection IOrvPPortsCollection IOrvPProcessorsCollection IOrvPrinterRead IOrvPJobRead
             IOrvPDriverRead IOrvPMonitorRead IOrvPPortRead"
  [sysinfo]="IOrvOperatingSystem IOrvSystemBoardInfo IOrvLogicalDriveInfo"
)
# Named in the code but never a member's result: the marker of an omitted argument, and the
# status the signed-code component's failures arrive wrapped in (unpacked before they are returned).
ignored=" DISP_E_PARAMNOTFOUND DISP_E_EXCEPTION "

section="$(awk '/^## / { inside = ($0 == "## Statuses") } inside' "$reference")"
if [ -z "$section" ]; then
  echo "FAIL: $reference has no \"## Statuses\" section"
  exit 1
fi
shared="$(printf '%s\n' "$section" | grep '^Every member may return')"

# The statuses the room's own member code names, one a line.
statuses_named_in() {
  local room="$1" code
  code="$(find "$source_dir/src/$room" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) ! -name '*_test.cpp' \
    ! -name '*_fuzz.cpp' -exec sed 's://.*$::' {} +)"
  {
    printf '%s\n' "$code" | grep -ohE '\b(E_[A-Z]+|DISP_E_[A-Z]+|CLASS_E_[A-Z]+|CO_E_[A-Z]+|S_FALSE)\b'
    printf '%s\n' "$code" | grep -ohE 'StatusFromWin32\((static_cast<LONG>\()?ERROR_[A-Z_]+' | grep -oE 'ERROR_[A-Z_]+'
    printf '%s\n' "$code" | grep -ohE 'static_cast<(HRESULT|std::int32_t)>\(0x8[0-9A-Fa-f]{7}' | grep -oE '0x8.{7}' |
      sed -E 's/^0x(.*)$/0x\U\1/'
  } | sort -u
}

verdict=0
checked=0
for room in "${!interfaces[@]}"; do
  rows=""
  for name in ${interfaces[$room]}; do
    rows+="$(printf '%s\n' "$section" | grep -E "^\| ([A-Za-z0-9_]+, )*$name(,| \|)")"$'\n'
  done
  while read -r status; do
    [ -n "$status" ] || continue
    case "$ignored" in *" $status "*) continue ;; esac
    checked=$((checked + 1))
    if ! printf '%s\n%s\n' "$shared" "$rows" | grep -iw -- "$status" >/dev/null; then
      echo "FAIL: src/$room names $status, which the reference lists for none of:" ${interfaces[$room]}
      verdict=1
    fi
  done < <(statuses_named_in "$room")
done
echo "$checked statuses named by the member code checked against the reference"
[ "$verdict" = 0 ] || echo "add them to src/server/tools/ReferenceStatuses.h and run 'make docs'"
exit "$verdict"
