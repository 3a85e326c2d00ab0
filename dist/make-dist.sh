#!/usr/bin/env bash
# usage: make-dist.sh VERSION OUTDIR PREFIX CROSS_BUILD [HELP_LINK]
# Builds Calvix-VERSION.msi and Calvix-VERSION.zip in OUTDIR from the cross build CROSS_BUILD.
# The package's registry entries come from PackageRegistry.exe, which prints the key trees of
# the server's own registration code; it runs under Wine in PREFIX (booted if new). The MSI is a
# per-machine x86 package into the 32-bit Program Files, built by wixl; a package with a higher
# version, or a rebuild of the same version, replaces the installed one in place (one upgrade
# code, a new product code per build). HELP_LINK is the uninstall entry's help link (a URL of
# the packager's); without one it names the README.md installed with the package.
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/..")"
version="$1"
out="$(realpath -m "$2")"
prefix="$3"
build="$(realpath "$4")"
help_link="${5:-}"
case "$help_link" in *"'"*)
  echo "make-dist.sh: the help link must not hold a single quote: $help_link" >&2
  exit 2
  ;;
esac
# The package's architecture: wixl's -a and the Program Files folder the package installs into.
msi_arch=x86
program_files_folder=ProgramFilesFolder
. "$root/scripts/wine-env.sh" "$prefix"

name="Calvix-$version"
work="$out/.work/$name"
stage="$work/Calvix"
rm -rf "$work"
mkdir -p "$stage" "$out"

# The installed files: the server, the trusted host, what a native host compiles against,
# the documentation and the example scripts.
put() {  # put SOURCE DEST-FOLDER (relative to the install folder)
  mkdir -p "$stage/$2"
  cp "$1" "$stage/$2/"
}
put "$build/src/server/Calvix.dll" .
put "$build/src/host/calvixhost.exe" .
put "$root/README.md" .
for header in "$root/include/calvix/"*.h "$build/src/contract/include/calvix/Calvix_h.h"; do
  put "$header" include/calvix
done
put "$root/docs/object-reference.md" docs
put "$root/docs/host-guide.md" docs
put "$root/docs/support-report.schema.json" docs
put "$root/examples/SupportReport.vbs" examples
put "$root/examples/SupportReport.js" examples
for example in "$root/examples/trusted/"*.vbs; do put "$example" examples/trusted; done

# The registry entries, as the installer's formatted text: [#CalvixDll] is the installed
# path of the DLL, [INSTALLDIR] its folder (with the trailing separator).
wine "$(winpath "$build/src/server/PackageRegistry.exe")" "$(winpath "$stage/Calvix.dll")" \
  '[#CalvixDll]' '[INSTALLDIR]' "$(winpath "$work/Registry.wxi")" >"$work/registry.log" 2>&1 </dev/null || {
  cat "$work/registry.log" >&2
  exit 1
}

# A component identifier that stays the same for the same installed file in every version.
component_guid() {
  local h
  h="$(printf 'Calvix component %s' "$1" | md5sum | tr 'a-f' 'A-F')"
  printf '%s-%s-%s-%s-%s' "${h:0:8}" "${h:8:4}" "${h:12:4}" "${h:16:4}" "${h:20:12}"
}

xml_id() { printf '%s' "$1" | tr -c 'A-Za-z0-9_\n' '_'; }
# The File identifier of an installed file (a path in the install folder); the registry entries
# name the DLL's as [#CalvixDll].
file_id() {
  if [ "$1" = Calvix.dll ]; then echo CalvixDll; else xml_id "$1"; fi
}

# The folder tree of the stage as WiX Directory/Component elements; Calvix.dll carries the
# registry entries.
components=()
emit_folder() {  # emit_folder DIR RELATIVE INDENT
  local dir="$1" rel="$2" indent="$3" entry base id
  for entry in "$dir"/*; do
    [ -f "$entry" ] || continue
    base="${entry##*/}"
    id="$(file_id "${rel:+$rel/}$base")"
    components+=("c_$id")
    printf '%s<Component Id="c_%s" Guid="%s">\n' "$indent" "$id" "$(component_guid "${rel:+$rel/}$base")"
    printf '%s  <File Id="%s" Source="%s" KeyPath="yes"/>\n' "$indent" "$id" "${entry#"$work/"}"
    [ "$id" = CalvixDll ] && printf '%s  <?include Registry.wxi?>\n' "$indent"
    printf '%s</Component>\n' "$indent"
  done
  for entry in "$dir"/*; do
    [ -d "$entry" ] || continue
    base="${entry##*/}"
    printf '%s<Directory Id="d_%s" Name="%s">\n' "$indent" "$(xml_id "${rel:+$rel/}$base")" "$base"
    emit_folder "$entry" "${rel:+$rel/}$base" "$indent  "
    printf '%s</Directory>\n' "$indent"
  done
}
emit_folder "$stage" "" "          " >"$work/Files.wxi.body"
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Include>'
  cat "$work/Files.wxi.body"
  echo '</Include>'
} >"$work/Files.wxi"
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Include>'
  for c in "${components[@]}"; do printf '  <ComponentRef Id="%s"/>\n' "$c"; done
  echo '</Include>'
} >"$work/Components.wxi"

"$here/make-icon.py" "$work/Calvix.ico"

rm -f "$out/$name.msi"
# wixl takes file sources relative to the folder it runs in.
(cd "$work" && wixl -a "$msi_arch" -D Version="$version" -D ProgramFilesFolder="$program_files_folder" \
  -I "$work" -o "$out/$name.msi" "$here/Calvix.wxs")

# What wixl cannot express, set in the built package's tables (msibuild runs SQL on them), where
# the Windows Installer honours it:
tables=()
#  - a rebuild of the same version replaces the installed package as a higher version does: the
#    upgrade row's maximum version counts as found (msidbUpgradeAttributesVersionMaxInclusive,
#    512, beside wixl's msidbUpgradeAttributesMigrateFeatures, 1);
#    (Attributes is part of the row's key, so the row is replaced rather than updated.)
upgrade_code="$(msiinfo export "$out/$name.msi" Property | tr -d '\r' | awk -F'\t' '$1 == "UpgradeCode" { print $2 }')"
tables+=("DELETE FROM Upgrade WHERE ActionProperty = 'WIX_UPGRADE_DETECTED'")
tables+=("INSERT INTO Upgrade (UpgradeCode, VersionMax, Attributes, ActionProperty)
          VALUES ('$upgrade_code', '$version', 513, 'WIX_UPGRADE_DETECTED')")
#  - every program carries the version and language of its version resource in the File table,
#    so that the installer compares versions instead of treating it as an unversioned file (and
#    has no file hash, which is for unversioned files only);
for program in $(cd "$stage" && find . -type f \( -name '*.dll' -o -name '*.exe' \) | LC_ALL=C sort); do
  file_version=
  file_language=
  read -r file_version file_language < <("$here/file-version.py" "$stage/$program") || true
  [ -n "$file_version" ] || { echo "make-dist.sh: $program has no version resource" >&2; exit 1; }
  id="$(file_id "${program#./}")"
  tables+=("UPDATE File SET Version = '$file_version', Language = '$file_language' WHERE File = '$id'")
  tables+=("DELETE FROM MsiFileHash WHERE File_ = '$id'")
done
#  - the uninstall entry's InstallLocation and help link: formatted text, so set once the
#    folders are resolved (after CostFinalize, before the product is registered) by custom
#    actions of type 51 (set a property).
set_property() {  # set_property ACTION PROPERTY FORMATTED-TEXT SEQUENCE
  tables+=("INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('$1', 51, '$2', '$3')")
  tables+=("INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('$1', $4)")
}
set_property SetInstallLocation ARPINSTALLLOCATION '[INSTALLDIR]' 1001
set_property SetHelpLink ARPHELPLINK "${help_link:-[INSTALLDIR]README.md}" 1002
queries=()
for query in "${tables[@]}"; do queries+=(-q "$query"); done
# msibuild reports a query it could not run on its error output only.
msibuild "$out/$name.msi" "${queries[@]}" >"$work/msibuild.log" 2>&1 && ! grep -q . "$work/msibuild.log" || {
  cat "$work/msibuild.log" >&2
  exit 1
}

# The zip: the same files in a folder Calvix-VERSION, with the register scripts (CRLF).
zipdir="$work/zip/$name"
mkdir -p "$zipdir"
cp -r "$stage/." "$zipdir/"
for script in register.cmd unregister.cmd; do sed 's/$/\r/' "$here/$script" >"$zipdir/$script"; done
rm -f "$out/$name.zip"
(cd "$work/zip" && zip -q -r -X "$out/$name.zip" "$name")
rm -rf "$out/.work"
echo "$out/$name.msi"
echo "$out/$name.zip"
