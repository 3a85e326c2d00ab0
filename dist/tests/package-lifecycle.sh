#!/usr/bin/env bash
# usage: package-lifecycle.sh SCRATCH CROSS_BUILD CROSS64_BUILD VERSION [win32|win64]
# An MSI's life on a machine that never had Calvix: SCRATCH becomes a throwaway prefix, booted
# afresh, 32-bit unless win64 is given. The 32-bit machine gets the x86 package; the 64-bit one
# gets the x64 package (both DLLs and hosts), and refuses the x86 package. In that prefix
#   1. the x86 package of a lower version is installed (on the 64-bit machine as the 1.0.0
#      package was, without the launch condition that now refuses it), then the package of
#      VERSION upgrades it in place;
#   2. the package's registry entries are exactly what DllRegisterServer writes for the DLLs at
#      the same paths (on the 64-bit machine: the 32-bit regsvr32 for the 32-bit DLL, then the
#      64-bit one for the 64-bit DLL), in each registry view;
#   3. uninstalling leaves the registry and the file tree as they were before the first install;
#   4. the support report runs from the installed folder (on the 64-bit machine under the 64-bit
#      and under the 32-bit script host);
#   5. the package tells inventory tools what they read: the versions of its programs in the
#      File table, the install folder, the icon and the help link of the product's uninstall entry;
#   6. a rebuilt package of the same version replaces the installed one (one product listed).
# The packages are built here by make-dist.sh from CROSS_BUILD and CROSS64_BUILD.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../..")"
scratch="$(realpath -m "$1")"
build="$(realpath "$2")"
build64="$(realpath "$3")"
version="$4"
old_version="0.1.0"
# wine-env.sh takes a new prefix whose folder name ends in "64" as a 64-bit one. make-dist.sh
# needs a 64-bit prefix: on the 32-bit machine it gets one of its own.
prefix_folder="$scratch/prefix"
build_prefix="$scratch/build-prefix64"
if [ "${5:-win32}" = win64 ]; then
  prefix_folder="$scratch/prefix64"
  build_prefix="$prefix_folder"
fi
. "$root/scripts/wine-env.sh" "$prefix_folder"
wine_program="$CALVIX_WINE_LOADER"
wineserver_program="${WINESERVER:-wineserver}"
log="$scratch/lifecycle.log"
lines="$here/registry-lines.sh"

stop_prefix() {
  "$wineserver_program" -k >/dev/null 2>&1 || true
  WINEPREFIX="$build_prefix" "$wineserver_program" -k >/dev/null 2>&1 || true
}
remove_scratch() {
  if [ -d "$scratch" ]; then
    stop_prefix
    rm -rf "$scratch"
  fi
}
remove_scratch
mkdir -p "$scratch"
problems=0
fail() {
  echo "FAIL: $*"
  problems=$((problems + 1))
}
give_up() {
  echo "FAIL: $* (see $log)"
  exit 1
}
run() { "$wine_program" "$@" >>"$log" 2>&1 </dev/null; }

[ "$(printf '%s\n%s\n' "$old_version" "$version" | sort -V | head -1)" = "$old_version" ] &&
  [ "$old_version" != "$version" ] || give_up "the older package's version $old_version is not below $version"

# The first Wine process starts the prefix's services, which keep its output open: never a pipe.
mkdir -p "$WINEPREFIX"
run wineboot -i || give_up "wineboot failed"
for v in "$old_version" "$version"; do
  "$root/dist/make-dist.sh" "$v" "$scratch/packages" "$build_prefix" "$build" "$build64" >>"$log" 2>&1 ||
    give_up "make-dist.sh $v failed"
done
# The same version built once more, as a packager's rebuild: a package with its own product code,
# and a help link given at build time.
help_link="https://calvix.invalid/help"
"$root/dist/make-dist.sh" "$version" "$scratch/rebuilt" "$build_prefix" "$build" "$build64" "$help_link" >>"$log" 2>&1 ||
  give_up "make-dist.sh $version (the rebuild) failed"
package_name="Calvix-$version"
[ "$WINEARCH" = win64 ] && package_name="Calvix-$version-x64"
new_package="$scratch/packages/$package_name.msi"
x86_package="$scratch/packages/Calvix-$version.msi"
old_package="$scratch/packages/Calvix-$old_version.msi"
if [ "$WINEARCH" = win64 ]; then
  # The 1.0.0 package had no launch condition: it installed on 64-bit Windows too.
  cp "$old_package" "$scratch/packages/Calvix-$old_version-any.msi"
  old_package="$scratch/packages/Calvix-$old_version-any.msi"
  msibuild "$old_package" -q "DELETE FROM LaunchCondition WHERE Condition = 'Installed OR NOT VersionNT64'" >>"$log" 2>&1 ||
    give_up "msibuild could not remove the launch condition of the older package"
fi
new_msi="$(winpath "$new_package")"
old_msi="$(winpath "$old_package")"
rebuilt_msi="$(winpath "$scratch/rebuilt/$package_name.msi")"

# A snapshot: the registry as sorted lines (after the wineserver has written it out) and the
# file tree of drive C.
snapshot() {  # snapshot NAME
  "$wineserver_program" -w
  "$lines" "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" "$WINEPREFIX/userdef.reg" >"$scratch/$1.registry"
  (cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort) >"$scratch/$1.files"
}
# What Wine itself rewrites whenever a process starts (the display adapter, device classes,
# network cards, the font cache), which no installation touches.
volatile='^hklm\\system\\\\currentcontrolset\\\\(control\\\\class|control\\\\deviceclasses|enum)\\\\|^hklm\\software\\\\microsoft\\\\windows nt\\\\currentversion\\\\networkcards|^hklm\\software\\\\wine\\\\fonts'
# Keys of the server below HKEY_CLASSES_ROOT that appeared between two snapshots (in either
# registry view: the 32-bit one is below Wow6432Node), without the Windows Installer's own records
# of its products.
added_class_keys() {  # added_class_keys BEFORE AFTER
  LC_ALL=C comm -13 "$scratch/$1.registry" "$scratch/$2.registry" | grep '^hklm\\software\\\\classes\\\\' |
    grep -v '^hklm\\software\\\\classes\\\\installer\\\\' | shared_progids
}
# The ProgID keys are one key for both views (the 32-bit regsvr32 writes them there, as on
# Windows, where the installer's 32-bit writes land there too); Wine's msiexec writes a 32-bit
# component's ProgIDs below Wow6432Node all the same. A ProgID key counts once, whichever holds it.
shared_progids() {
  sed 's/^\(hklm\\software\\\\classes\\\\\)wow6432node\\\\\(vandrel\.\)/\1\2/' | LC_ALL=C sort -u
}
unix_path() {  # unix_path 'C:\...': the file in the prefix
  local path="$WINEPREFIX/drive_c/${1#C:\\}"
  echo "${path//\\//}"
}
# Where the packages install: the x86 one into the 32-bit machine's Program Files, the server in
# the install folder itself; the x64 one into the 64-bit machine's Program Files, each build in a
# folder of its own.
installed="C:\\Program Files\\Calvix"
installed_unix="$(unix_path "$installed")"
old_installed="$installed"
dlls=(Calvix.dll)
if [ "$WINEARCH" = win64 ]; then
  old_installed="C:\\Program Files (x86)\\Calvix"
  dlls=(x86/Calvix.dll x64/Calvix.dll)
fi
# The built file an installed file (a path in the install folder) comes from.
built_file() {
  case "$1" in
  x64/*.dll) echo "$build64/src/server/${1#x64/}" ;;
  x64/*.exe) echo "$build64/src/host/${1#x64/}" ;;
  *.dll) echo "$build/src/server/${1#x86/}" ;;
  *.exe) echo "$build/src/host/${1#x86/}" ;;
  esac
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v p="$2" '$1 == p { print $2 }'; }
product_code() { property "$1" ProductCode; }
uninstall_value() {  # uninstall_value PRODUCT-CODE NAME: a value of the product's uninstall entry
  # On a 64-bit system the installer may list a 32-bit package in either registry view.
  local view
  for view in "" /reg:32 /reg:64; do
    "$wine_program" reg query "$uninstall_key\\$1" /v "$2" $view 2>/dev/null </dev/null |
      tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" | grep . && return
  done
}
display_version() { uninstall_value "$1" DisplayVersion; }  # what the system lists for the product
# The uninstall entries named Calvix, one product code a line, whichever view holds them.
listed_products() {
  local view
  for view in /reg:32 /reg:64; do
    "$wine_program" reg query "$uninstall_key" /s /v DisplayName $view 2>/dev/null </dev/null | tr -d '\r' |
      awk '/^HKEY_/ { key = $0; sub(/.*\\/, "", key) } /^ *DisplayName *REG_SZ *Calvix$/ { print key }'
  done | LC_ALL=C sort -u
}

snapshot before

# On the 64-bit machine the x86 package refuses to install, with a message that names the x64
# package. (Wine's msiexec shows the message only in a dialog, not with /qn nor in its log: the
# test reads it from the package's LaunchCondition table and sees the refusal itself: msiexec's
# exit code 1603, which reaches the shell as 1603 modulo 256.)
if [ "$WINEARCH" = win64 ]; then
  refusal="$(msiinfo export "$x86_package" LaunchCondition | tr -d '\r' |
    awk -F'\t' '$1 == "Installed OR NOT VersionNT64" { print $2 }')"
  grep -qF "On 64-bit Windows install Calvix-$version-x64.msi" <<<"$refusal" ||
    fail "the x86 package has no launch condition on VersionNT64 whose message names Calvix-$version-x64.msi: '$refusal'"
  run msiexec /i "$(winpath "$x86_package")" /qn
  rc=$?
  [ "$rc" = $((1603 % 256)) ] || fail "msiexec /i of the x86 package on the 64-bit machine: exit code $rc, not 1603"
  [ -z "$(listed_products)" ] || fail "the refused x86 package is listed as installed"
  [ -e "$(unix_path "$old_installed")" ] && fail "the refused x86 package installed $old_installed"
fi

# 1. Install the older package, then upgrade.
run msiexec /i "$old_msi" /qn || give_up "msiexec /i of the $old_version package failed"
old_code="$(product_code "$old_package")"
new_code="$(product_code "$new_package")"
[ "$(display_version "$old_code")" = "$old_version" ] || fail "the $old_version package is not listed as installed"
[ -f "$(unix_path "$old_installed")/Calvix.dll" ] || fail "the $old_version package did not install $old_installed\\Calvix.dll"
run msiexec /i "$new_msi" /qn || give_up "msiexec /i of the $version package (the upgrade) failed"
[ "$(display_version "$new_code")" = "$version" ] || fail "the $version package is not listed as installed"
[ -z "$(display_version "$old_code")" ] || fail "the $old_version package is still listed after the upgrade"
[ "$old_installed" = "$installed" ] || [ ! -e "$(unix_path "$old_installed")" ] ||
  fail "the upgrade left $old_installed: $(cd "$(unix_path "$old_installed")" && find . | head -5 | tr '\n' ' ')"
snapshot installed

# 5. What inventory tools read. The File table: every program carries the version of its
# version resource (the project version in four parts) and its language (US English, as the
# resource says); every other file has neither.
file_version="$version"
while [ "$(tr -cd . <<<"$file_version" | wc -c)" -lt 3 ]; do file_version="$file_version.0"; done
# (Tab-separated with empty fields, so awk rather than read.)
msiinfo export "$new_package" File | tr -d '\r' | tail -n +4 | awk -F'\t' -v want="$file_version/1033" '
  { name = $3; sub(/.*\|/, "", name); got = $5 "/" $6 }
  name ~ /\.(dll|exe)$/ && got != want { print "the File table gives " name " version/language " got ", not " want }
  name !~ /\.(dll|exe)$/ && got != "/" { print "the File table gives " name " (not a program) version/language " got }
  name ~ /\.(dll|exe)$/ { programs++ }
  END { if (!programs) print "the File table lists no program" }
' >"$scratch/file-table.problems"
[ -s "$scratch/file-table.problems" ] && fail "$(cat "$scratch/file-table.problems")"
# The uninstall entry: the install folder, the help link (the installed README, as no other
# was given at build time), and the product icon, which the package carries in its Icon table.
[ "$(uninstall_value "$new_code" InstallLocation)" = "$installed\\" ] ||
  fail "the uninstall entry's InstallLocation is '$(uninstall_value "$new_code" InstallLocation)', not $installed\\"
[ "$(uninstall_value "$new_code" HelpLink)" = "$installed\\README.md" ] ||
  fail "the uninstall entry's HelpLink is '$(uninstall_value "$new_code" HelpLink)', not $installed\\README.md"
[ -f "$installed_unix/README.md" ] || fail "the help link's README.md is not installed"
icon="$(property "$new_package" ARPPRODUCTICON)"
[ -n "$icon" ] || fail "the package names no ARPPRODUCTICON"
(cd "$scratch" && rm -f icon.data && msiinfo extract "$new_package" "Icon.$icon" >icon.data 2>/dev/null)
[ "$(head -c 4 "$scratch/icon.data" | od -An -tx1 | tr -d ' \n')" = 00000100 ] ||
  fail "the Icon table holds no icon named '$icon' (ARPPRODUCTICON)"
# The installer keeps the product icon in its own folder, which is where the uninstall entry's
# DisplayIcon points on Windows (Wine's installer publishes the icon but writes no DisplayIcon).
cmp -s "$scratch/icon.data" "$WINEPREFIX/drive_c/windows/Installer/$new_code/$icon" ||
  fail "the installer did not publish the product icon as C:\\windows\\Installer\\$new_code\\$icon"

# 6. The rebuilt package of the same version replaces the installed one, as an upgrade does.
rebuilt_code="$(product_code "$scratch/rebuilt/$package_name.msi")"
[ "$rebuilt_code" != "$new_code" ] || give_up "the rebuilt package has the product code of the first build"
run msiexec /i "$rebuilt_msi" /qn || fail "msiexec /i of the rebuilt $version package failed"
[ "$(listed_products)" = "$rebuilt_code" ] ||
  fail "after installing the rebuilt package the system lists $(listed_products | wc -l) products" \
    "($(listed_products | tr '\n' ' ')), not only the rebuilt one $rebuilt_code"
[ "$(uninstall_value "$rebuilt_code" HelpLink)" = "$help_link" ] ||
  fail "the rebuilt package's HelpLink is '$(uninstall_value "$rebuilt_code" HelpLink)', not the $help_link it was built with"
# From here on the rebuilt package is the installed one.
new_msi="$rebuilt_msi"
new_code="$rebuilt_code"

# The installed folder holds exactly the package's files: the zip's, less the register scripts
# (the x86 package: less the 64-bit build, with the 32-bit one in the folder itself).
(cd "$scratch" && rm -rf zip && mkdir zip && cd zip && unzip -q "$scratch/packages/Calvix-$version.zip")
(cd "$scratch/zip/Calvix-$version" && find . -type f ! -name '*.cmd' |
  if [ "$WINEARCH" = win64 ]; then cat; else grep -v '^\./x64/' | sed 's|^\./x86/|./|'; fi | LC_ALL=C sort) >"$scratch/package.files"
(cd "$installed_unix" && find . -type f | LC_ALL=C sort) >"$scratch/installed.files"
diff -u "$scratch/package.files" "$scratch/installed.files" >"$scratch/files.diff" ||
  fail "the installed files differ from the package's: $(cat "$scratch/files.diff")"
for program in $(grep -E '\.(dll|exe)$' "$scratch/installed.files"); do
  cmp -s "$(built_file "${program#./}")" "$installed_unix/${program#./}" || fail "the installed $program is not the built one"
done

# 3. Uninstall: the registry and the files as before, apart from what Wine rewrites by itself
# and the Windows Installer's own (empty) folders for its records, which exist on every Windows.
run msiexec /x "$new_msi" /qn || give_up "msiexec /x failed"
snapshot removed
[ -z "$(display_version "$new_code")" ] || fail "the package is still listed after msiexec /x"
installer_records='hklm\\software\\\\(classes\\\\installer|microsoft\\\\windows\\\\currentversion\\\\installer)\\\\[^\t]*$'
LC_ALL=C comm -3 <(grep -Ev "$volatile" "$scratch/before.registry") <(grep -Ev "$volatile" "$scratch/removed.registry") |
  grep -Pv "^\t$installer_records" >"$scratch/registry.diff"
[ -s "$scratch/registry.diff" ] && fail "the registry after uninstalling differs from before installing" \
  "(first column: missing, second: left over):" && head -40 "$scratch/registry.diff"
LC_ALL=C comm -3 "$scratch/before.files" "$scratch/removed.files" | grep -vxF "	./windows/Installer" >"$scratch/tree.diff"
[ -s "$scratch/tree.diff" ] && fail "the files after uninstalling differ from before installing:" &&
  cat "$scratch/tree.diff"

# 2. The DLLs' own registration at the paths the package used, compared with the package's keys:
# the 32-bit DLL first, as register.cmd does it.
regsvr32_of() {  # regsvr32_of DLL: the regsvr32 of the DLL's bitness
  case "$1" in x64/*) echo 'C:\windows\system32\regsvr32.exe' ;; *) echo "$CALVIX_REGSVR32_X86" ;; esac
}
for dll in "${dlls[@]}"; do
  mkdir -p "$(dirname "$installed_unix/$dll")"
  cp "$(built_file "$dll")" "$installed_unix/$dll"
  run "$(regsvr32_of "$dll")" /s "$installed\\${dll//\//\\}" || give_up "regsvr32 of $dll failed"
done
snapshot registered
added_class_keys before installed >"$scratch/package.keys"
added_class_keys before registered >"$scratch/dllregisterserver.keys"
[ -s "$scratch/package.keys" ] || fail "the package wrote no keys below HKEY_CLASSES_ROOT"
diff -u "$scratch/dllregisterserver.keys" "$scratch/package.keys" >"$scratch/keys.diff" ||
  { fail "the package's registry entries differ from DllRegisterServer's (- DLL, + package):" &&
    head -40 "$scratch/keys.diff"; }
echo "$(wc -l <"$scratch/package.keys") registry lines of the package compared with DllRegisterServer's"
for ((i = ${#dlls[@]} - 1; i >= 0; i--)); do
  run "$(regsvr32_of "${dlls[i]}")" /s /u "$installed\\${dlls[i]//\//\\}" || fail "regsvr32 /u of ${dlls[i]} failed"
done
rm -rf "$installed_unix"

# 4. The support report from the installed folder, as a support engineer runs it there: on the
# 64-bit machine with the script host a user gets by typing cscript (the 64-bit one) and with
# the 32-bit one.
run msiexec /i "$new_msi" /qn || give_up "msiexec /i failed the second time"
cscripts=("$CALVIX_CSCRIPT")
[ "$WINEARCH" = win64 ] && cscripts=('C:\windows\system32\cscript.exe' 'C:\windows\syswow64\cscript.exe')
for cscript in "${cscripts[@]}"; do
  report="$scratch/report-$(basename "$(dirname "${cscript//\\//}")")"
  "$wine_program" "$cscript" //nologo "$installed\\examples\\SupportReport.vbs" "/json:$(winpath "$report.json")" \
    >"$report.txt" 2>&1 </dev/null
  grep -q "End of report" "$report.txt" || fail "the installed support report under $cscript did not reach its end:" \
    "$(tail -5 "$report.txt")"
  grep -q "does not know the member\|FAILED 0x80040154\|FAILED 0x800A01AD" "$report.txt" &&
    fail "the installed support report under $cscript could not create the objects: $(grep -m3 FAILED "$report.txt")"
  jq -e '.sections | length > 0' "$report.json" >/dev/null 2>&1 || fail "the installed report under $cscript wrote no JSON document"
done
run msiexec /x "$new_msi" /qn || fail "msiexec /x failed the second time"

echo "package sizes: $(stat -c '%n %s' "$new_package" "$scratch/packages/Calvix-$version.zip" | sed "s|$scratch/packages/||g" | tr '\n' ' ')"
echo "$problems problems"
[ "$problems" -eq 0 ] && remove_scratch
[ "$problems" -eq 0 ]
