#!/usr/bin/env bash
# usage: check-register.sh SCRATCH FAKE_ICACLS CALVIX_DLL CALVIX_DLL64 [win32|win64]
# register.cmd and unregister.cmd as the zip ships them (CRLF, beside the folders x86 and x64 of
# the two builds), in a throwaway prefix made in SCRATCH, 32-bit unless win64 is given, whose
# icacls.exe is FAKE_ICACLS, printing the access listings of listings/ (Wine's own icacls prints
# nothing, so what Windows would list is written down here). register.cmd refuses a folder or a
# Calvix.dll that others can change, and one whose listing it cannot read; it reports regsvr32's
# real failure; it registers CALVIX_DLL (x86) and, on the 64-bit machine, CALVIX_DLL64 (x64),
# each with the regsvr32 of its bitness, from a folder only administrators can change, and
# unregister.cmd removes those registrations. Then, on the 32-bit machine, regsvr32 /n /i:user
# registers CALVIX_DLL for the user alone and /u /n /i:user removes that.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../..")"
scratch="$(realpath -m "$1")"
fake_icacls="$(realpath "$2")"
calvix_dll="$(realpath "$3")"
calvix_dll64="$(realpath "$4")"
# wine-env.sh takes a new prefix whose folder name ends in "64" as a 64-bit one.
prefix_folder="$scratch/prefix"
[ "${5:-win32}" = win64 ] && prefix_folder="$scratch/prefix64"
. "$root/scripts/wine-env.sh" "$prefix_folder"
log="$scratch/register.log"

stop_prefix() { "${WINESERVER:-wineserver}" -k >/dev/null 2>&1 || true; }
if [ -d "$scratch" ]; then
  stop_prefix
  rm -rf "$scratch"
fi
mkdir -p "$WINEPREFIX"
trap stop_prefix EXIT
problems=0
fail() {
  echo "FAIL: $*"
  problems=$((problems + 1))
}
# The first Wine process starts the prefix's services, which keep its output open: never a pipe.
wine wineboot -i >"$log" 2>&1 </dev/null || { echo "FAIL: wineboot failed (see $log)"; exit 1; }
for system in system32 syswow64; do
  [ -d "$WINEPREFIX/drive_c/windows/$system" ] && cp "$fake_icacls" "$WINEPREFIX/drive_c/windows/$system/icacls.exe"
done
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;icacls.exe=n"

# A folder as the zip unpacks: the two scripts, and each build's Calvix.dll as KIND says: none,
# bogus, real; x64-missing (the real 32-bit one alone); x64-bogus (the real 32-bit one, a bogus
# 64-bit one).
unpack() {  # unpack FOLDER KIND
  mkdir -p "$1/x86" "$1/x64"
  for script in register.cmd unregister.cmd; do sed 's/$/\r/' "$root/dist/$script" >"$1/$script"; done
  case "$2" in
    bogus) for build in x86 x64; do echo "not a library" >"$1/$build/Calvix.dll"; done ;;
    real | x64-*) cp "$calvix_dll" "$1/x86/Calvix.dll" ;;&
    real) cp "$calvix_dll64" "$1/x64/Calvix.dll" ;;
    x64-bogus) echo "not a library" >"$1/x64/Calvix.dll" ;;
  esac
}
# run SCRIPT FOLDER LISTING [ARGS]: the output in $out, the exit code in $rc.
run() {
  local script="$1" folder="$2" listing="$3"
  shift 3
  CALVIX_ACCESS_LISTING="$(winpath "$here/listings/$listing")" wine cmd /c "$(winpath "$folder/$script")" "$@" \
    >"$scratch/out" 2>&1 </dev/null
  rc=$?
  out="$(tr -d '\r' <"$scratch/out")"
  echo "--- $script $* in a $(basename "$folder") folder listed as $listing: exit code $rc" >>"$log"
  echo "$out" >>"$log"
}
expect() {  # expect WHAT CODE TEXT [NOT-TEXT]
  [ "$rc" = "$2" ] || fail "$1: exit code $rc, expected $2: $out"
  grep -qF -- "$3" <<<"$out" || fail "$1: the output does not say \"$3\": $out"
  if [ -n "${4:-}" ] && grep -qiF -- "$4" <<<"$out"; then fail "$1: the output says \"$4\": $out"; fi
}

# Before any regsvr32: the DLL must be there, and the folder and the DLL changeable by
# administrators only (an account the script does not know counts as another's).
unpack "$scratch/empty" none
run register.cmd "$scratch/empty" program-files.txt
expect "no Calvix.dll" 2 "Calvix.dll is not in"
unpack "$scratch/bogus" bogus
while read -r listing writer; do
  run register.cmd "$scratch/bogus" "$listing"
  expect "a folder listed as $listing" 3 "can be changed by $writer, not only by administrators" regsvr32
done <<'CASES'
public-downloads.txt NT AUTHORITY\INTERACTIVE
user-downloads.txt VM\alice
users-add-folders.txt BUILTIN\Users
another-language.txt VORDEFINIERT\Administratoren
CASES
run register.cmd "$scratch/bogus" dll-writable.txt
expect "a Calvix.dll that users may change" 3 "Calvix.dll (" regsvr32
grep -qF "can be changed by BUILTIN\\Users" <<<"$out" || fail "the Calvix.dll refusal does not name who: $out"
run register.cmd "$scratch/bogus" empty.txt
expect "an access list that cannot be read" 3 "cannot be read" regsvr32

# regsvr32's own failure, told as it is: a Calvix.dll that cannot be loaded is no matter of
# elevation. A folder that only administrators change, or that denies the others writing,
# passes the check; /anyfolder skips it.
for listing in program-files.txt everyone-denied.txt; do
  run register.cmd "$scratch/bogus" "$listing"
  expect "a bogus Calvix.dll in a folder listed as $listing" 1 "could not be loaded (regsvr32 exit code 3)" elevated
done
run register.cmd "$scratch/bogus" public-downloads.txt /anyfolder
expect "/anyfolder" 1 "regsvr32 exit code 3" "not only by administrators"
run unregister.cmd "$scratch/bogus" program-files.txt
expect "unregistering a bogus Calvix.dll" 1 "could not be loaded (regsvr32 exit code 3)" elevated
run unregister.cmd "$scratch/empty" program-files.txt
expect "unregistering without Calvix.dll" 2 "Calvix.dll is not in"

# The real servers from a folder that only administrators change: registered, each in the
# registry view of its bitness (the 64-bit one on the 64-bit machine only), then removed.
progid_key='HKLM\Software\Classes\Vandrel.OrvFileUtil'
# The default value of KEY (as the view VIEW, /reg:32 or /reg:64, shows it), or nothing.
default_value() { wine reg query "$@" /ve 2>/dev/null </dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'; }
# The ProgID keys are one key for both views; Wine's reg /reg:32 looks for them below Wow6432Node
# all the same, so they are read where they are.
views=(/reg:32)
progid_view=()
if [ "$WINEARCH" = win64 ]; then
  views=(/reg:32 /reg:64)
  progid_view=(/reg:64)
fi
# The server that a client of the view's bitness loads for Vandrel.OrvFileUtil.
server_of() {  # server_of VIEW
  local clsid
  clsid="$(default_value "$progid_key\\CLSID" "${progid_view[@]}")"
  [ -n "$clsid" ] && default_value "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" "$1"
}
unpack "$scratch/real" real
run register.cmd "$scratch/real" program-files.txt
expect "registering" 0 "Calvix.dll registered from"
for view in "${views[@]}"; do
  build=x86
  [ "$view" = /reg:64 ] && build=x64
  [ "$(server_of "$view")" = "$(winpath "$scratch/real/$build/Calvix.dll")" ] ||
    fail "after register.cmd a client of $view loads '$(server_of "$view")', not the $build\\Calvix.dll of the folder"
done
if [ "$WINEARCH" = win64 ]; then
  grep -qF "x64\\Calvix.dll for 64-bit programs" <<<"$out" || fail "register.cmd does not name the 64-bit build: $out"
else
  grep -qF "x64\\Calvix.dll has no use" <<<"$out" || fail "register.cmd does not say that the 64-bit build has no use: $out"
fi
run unregister.cmd "$scratch/real" program-files.txt
expect "unregistering" 0 "x86\\Calvix.dll unregistered."
for view in "${views[@]}"; do
  [ -z "$(server_of "$view")" ] || fail "after unregister.cmd a client of $view still loads $(server_of "$view")"
done
wine reg query "$progid_key" "${progid_view[@]}" >/dev/null 2>&1 </dev/null && fail "after unregister.cmd $progid_key is still there"

# On the 64-bit machine both builds must be there; regsvr32's failure for the 64-bit one is told
# as its own, the 32-bit one staying registered until unregister.cmd, which removes it although
# the 64-bit one fails.
if [ "$WINEARCH" = win64 ]; then
  unpack "$scratch/x86-only" x64-missing
  run register.cmd "$scratch/x86-only" program-files.txt
  expect "no x64\\Calvix.dll" 2 "x64\\Calvix.dll is not in" "registered from"
  [ -z "$(server_of /reg:32)" ] || fail "register.cmd without x64\\Calvix.dll registered the 32-bit one"
  unpack "$scratch/x64-bogus" x64-bogus
  run register.cmd "$scratch/x64-bogus" program-files.txt
  expect "a bogus x64\\Calvix.dll" 1 "x64\\Calvix.dll could not be loaded (regsvr32 exit code 3)" "registered from"
  grep -qF "64-bit Calvix.dll" <<<"$out" || fail "the failure does not say which build it wants: $out"
  grep -qF "x86\\Calvix.dll stays registered" <<<"$out" || fail "register.cmd does not say what stays registered: $out"
  run unregister.cmd "$scratch/x64-bogus" program-files.txt
  expect "unregistering with a bogus x64\\Calvix.dll" 1 "x86\\Calvix.dll unregistered."
  [ -z "$(server_of /reg:32)" ] || fail "unregister.cmd left the 32-bit registration when the 64-bit one failed"
  echo "$problems problems (the outputs are in $log)"
  exit $((problems > 0))
fi

# For one user, without administrator rights: regsvr32 /n /i:user calls DllInstall alone, which
# writes the registration below HKCU\Software\Classes and nothing for the machine, and
# regsvr32 /u /n /i:user removes exactly that. Another command line is refused and writes nothing.
# What lies below a key (its first line is the key itself, or reg's message that it is missing:
# a fresh Wine prefix has no HKCU\Software\Classes until something writes there, Windows always has).
classes_listing() { wine reg query "$1" /s 2>/dev/null </dev/null | tr -d '\r' | awk 'NR > 1 && /./'; }
regsvr() {  # regsvr ARGS: the exit code in $rc
  wine "$CALVIX_REGSVR32" /s "$@" >>"$log" 2>&1 </dev/null
  rc=$?
}
user_classes='HKCU\Software\Classes'
real_dll="$(winpath "$scratch/real/x86/Calvix.dll")"
user_before="$(classes_listing "$user_classes")"
machine_before="$(classes_listing 'HKLM\Software\Classes')"
regsvr /n /i:user "$real_dll"
[ "$rc" = 0 ] || fail "regsvr32 /n /i:user: exit code $rc"
clsid="$(wine reg query "$user_classes\\Vandrel.OrvFileUtil\\CLSID" /ve 2>/dev/null </dev/null | tr -d '\r' |
  awk '/REG_SZ/ { print $NF }')"
[ -n "$clsid" ] || fail "after regsvr32 /n /i:user there is no $user_classes\\Vandrel.OrvFileUtil\\CLSID"
[ "$(wine reg query "$user_classes\\CLSID\\$clsid\\InprocServer32" /ve 2>/dev/null </dev/null | tr -d '\r' |
  sed -n 's/^ *(Default) *REG_SZ *//p')" = "$real_dll" ] ||
  fail "after regsvr32 /n /i:user $user_classes\\CLSID\\$clsid\\InprocServer32 does not name $real_dll"
[ "$(classes_listing 'HKLM\Software\Classes')" = "$machine_before" ] || fail "regsvr32 /n /i:user changed HKLM\Software\Classes"
regsvr /u /n /i:user "$real_dll"
[ "$rc" = 0 ] || fail "regsvr32 /u /n /i:user: exit code $rc"
[ "$(classes_listing "$user_classes")" = "$user_before" ] || fail "after regsvr32 /u /n /i:user $user_classes differs:" \
  "$(diff <(echo "$user_before") <(classes_listing "$user_classes") | head -20)"
regsvr /n /i:machine "$real_dll"
[ "$rc" != 0 ] || fail "regsvr32 /n /i:machine succeeded"
[ "$(classes_listing "$user_classes")" = "$user_before" ] || fail "regsvr32 /n /i:machine wrote below $user_classes"
[ "$(classes_listing 'HKLM\Software\Classes')" = "$machine_before" ] || fail "regsvr32 /n /i:machine changed HKLM\Software\Classes"

echo "$problems problems (the outputs are in $log)"
[ "$problems" -eq 0 ]
