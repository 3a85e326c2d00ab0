#!/usr/bin/env bash
# usage: make-dist.sh VERSION OUTDIR PREFIX CROSS_BUILD CROSS64_BUILD [HELP_LINK]
# Builds in OUTDIR, from the 32-bit cross build CROSS_BUILD and the 64-bit one CROSS64_BUILD:
#   Calvix-VERSION.msi      for 32-bit Windows: the 32-bit server and host into Program Files\Calvix;
#                           on 64-bit Windows it refuses to install and names the x64 package;
#   Calvix-VERSION-x64.msi  for 64-bit Windows: one folder Program Files\Calvix with the 32-bit
#                           build in x86\ and the 64-bit build in x64\, each DLL registered in
#                           its own registry view (32-bit and 64-bit processes each find theirs);
#   Calvix-VERSION.zip      the x64 package's files, with the register scripts.
# Both packages are per machine and share one upgrade code: a package with a higher version, or a
# rebuild of the same version, replaces the installed one in place (a new product code per
# build), and the x64 package replaces an x86 one installed on 64-bit Windows by an earlier
# version. The registry entries come from each build's PackageRegistry.exe, which prints the key
# trees of that build's own registration code; both run under Wine in PREFIX, a 64-bit prefix
# (booted if new), which runs the 32-bit one under WOW64. HELP_LINK is the uninstall entry's help
# link (a URL of the packager's); without one it names the README.md installed with the package.
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/..")"
version="$1"
out="$(realpath -m "$2")"
prefix="$3"
build="$(realpath "$4")"
build64="$(realpath "$5")"
help_link="${6:-}"
case "$help_link" in *"'"*)
  echo "make-dist.sh: the help link must not hold a single quote: $help_link" >&2
  exit 2
  ;;
esac
. "$root/scripts/wine-env.sh" "$prefix"
[ "$WINEARCH" = win64 ] || {
  echo "make-dist.sh: $prefix is a 32-bit prefix; the 64-bit PackageRegistry.exe needs a 64-bit one" >&2
  exit 2
}

name="Calvix-$version"
rm -rf "$out/.work/$name"
mkdir -p "$out"

# The installed files of a package's stage: the server and the trusted host of each build
# (put_build), what a native host compiles against, the documentation and the example scripts.
put() {  # put STAGE SOURCE DEST-FOLDER (relative to the install folder)
  mkdir -p "$1/$3"
  cp "$2" "$1/$3/"
}
put_build() {  # put_build STAGE CROSS-BUILD DEST-FOLDER
  put "$1" "$2/src/server/Calvix.dll" "$3"
  put "$1" "$2/src/host/calvixhost.exe" "$3"
}
put_common() {  # put_common STAGE
  local header example
  put "$1" "$root/README.md" .
  for header in "$root/include/calvix/"*.h "$build/src/contract/include/calvix/Calvix_h.h"; do
    put "$1" "$header" include/calvix
  done
  put "$1" "$root/docs/object-reference.md" docs
  put "$1" "$root/docs/host-guide.md" docs
  put "$1" "$root/docs/support-report.schema.json" docs
  put "$1" "$root/examples/SupportReport.vbs" examples
  put "$1" "$root/examples/SupportReport.js" examples
  for example in "$root/examples/trusted/"*.vbs; do put "$1" "$example" examples/trusted; done
}

xml_id() { printf '%s' "$1" | tr -c 'A-Za-z0-9_\n' '_'; }
# The File identifier of an installed file (a path in the install folder); the registry entries
# name the DLLs' as [#CalvixDll] (the 32-bit one) and [#CalvixDll64].
file_id() {
  case "$1" in
  Calvix.dll | x86/Calvix.dll) echo CalvixDll ;;
  x64/Calvix.dll) echo CalvixDll64 ;;
  *) xml_id "$1" ;;
  esac
}
# The installer's name of an installed folder (formatted as [NAME], its path with the trailing
# separator): the install folder, or the Directory element emit_folder writes for it.
folder_id() { if [ -z "$1" ]; then echo INSTALLDIR; else echo "d_$(xml_id "$1")"; fi; }

# A component identifier that stays the same for the same installed file in every version of a
# package (the two packages install into different folders, so each has its own).
component_guid() {  # component_guid PACKAGE-ARCH RELATIVE-PATH
  local h key="Calvix component $2"
  [ "$1" = x86 ] || key="Calvix $1 component $2"
  h="$(printf '%s' "$key" | md5sum | tr 'a-f' 'A-F')"
  printf '%s-%s-%s-%s-%s' "${h:0:8}" "${h:8:4}" "${h:12:4}" "${h:16:4}" "${h:20:12}"
}

# The folder tree of a stage as WiX Directory/Component elements. Each Calvix.dll carries its
# build's registry entries; what lies in x64 is a 64-bit component, whose registry entries land
# in the 64-bit view (the rest, the 32-bit DLL's too, in the 32-bit view).
components=()
emit_folder() {  # emit_folder ARCH DIR RELATIVE INDENT
  local arch="$1" dir="$2" rel="$3" indent="$4" entry base path id win64
  for entry in "$dir"/*; do
    [ -f "$entry" ] || continue
    base="${entry##*/}"
    path="${rel:+$rel/}$base"
    id="$(file_id "$path")"
    win64=
    case "$path" in x64/*) win64=' Win64="yes"' ;; esac
    components+=("c_$id")
    printf '%s<Component Id="c_%s" Guid="%s"%s>\n' "$indent" "$id" "$(component_guid "$arch" "$path")" "$win64"
    printf '%s  <File Id="%s" Source="%s" KeyPath="yes"/>\n' "$indent" "$id" "${entry#"$work/"}"
    case "$id" in
    CalvixDll) printf '%s  <?include Registry.wxi?>\n' "$indent" ;;
    CalvixDll64) printf '%s  <?include Registry64.wxi?>\n' "$indent" ;;
    esac
    printf '%s</Component>\n' "$indent"
  done
  for entry in "$dir"/*; do
    [ -d "$entry" ] || continue
    base="${entry##*/}"
    printf '%s<Directory Id="%s" Name="%s">\n' "$indent" "$(folder_id "${rel:+$rel/}$base")" "$base"
    emit_folder "$arch" "$entry" "${rel:+$rel/}$base" "$indent  "
    printf '%s</Directory>\n' "$indent"
  done
}

# The registry entries of the DLL at RELATIVE-PATH in the stage, as the installer's formatted
# text: [#FILE-ID] is the installed path of the DLL, [HELP-FOLDER] the type library's help folder
# (a folder of the stage, as the installer names it: with the trailing separator). The DLL's own
# build prints them, so that each describes its own registration.
package_registry() {  # package_registry CROSS-BUILD RELATIVE-PATH HELP-FOLDER OUTPUT
  wine "$(winpath "$1/src/server/PackageRegistry.exe")" "$(winpath "$stage/$2")" \
    "[#$(file_id "$2")]" "[$(folder_id "$3")]" "$(winpath "$work/$4")" >"$work/registry.log" 2>&1 </dev/null || {
    cat "$work/registry.log" >&2
    exit 1
  }
}

include_file() {  # include_file FILE: standard input as a WiX include
  {
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<Include>'
    cat
    echo '</Include>'
  } >"$1"
}

# build_msi ARCH PROGRAM-FILES-FOLDER FILE: the package of the stage in $work (ARCH x86 or x64).
build_msi() {
  local arch="$1" msi="$out/$3" c program file_version file_language id query
  components=()
  emit_folder "$arch" "$stage" "" "          " >"$work/Files.wxi.body"
  include_file "$work/Files.wxi" <"$work/Files.wxi.body"
  for c in "${components[@]}"; do printf '  <ComponentRef Id="%s"/>\n' "$c"; done | include_file "$work/Components.wxi"
  # The x86 package is for 32-bit Windows only: on 64-bit Windows the x64 package brings the
  # 32-bit server too, and registers the 64-bit one that 64-bit hosts need.
  if [ "$arch" = x86 ]; then
    printf '    <Condition Message="%s">Installed OR NOT VersionNT64</Condition>\n' "$x86_refusal"
  fi | include_file "$work/Conditions.wxi"
  "$here/make-icon.py" "$work/Calvix.ico"

  rm -f "$msi"
  # wixl takes file sources relative to the folder it runs in.
  (cd "$work" && wixl -a "$arch" -D Version="$version" -D ProgramFilesFolder="$2" -I "$work" -o "$msi" "$here/Calvix.wxs")

  # What wixl cannot express, set in the built package's tables (msibuild runs SQL on them), where
  # the Windows Installer honours it:
  local tables=()
  #  - a rebuild of the same version replaces the installed package as a higher version does: the
  #    upgrade row's maximum version counts as found (msidbUpgradeAttributesVersionMaxInclusive,
  #    512, beside wixl's msidbUpgradeAttributesMigrateFeatures, 1);
  #    (Attributes is part of the row's key, so the row is replaced rather than updated.)
  local upgrade_code
  upgrade_code="$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "UpgradeCode" { print $2 }')"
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
  local queries=()
  for query in "${tables[@]}"; do queries+=(-q "$query"); done
  # msibuild reports a query it could not run on its error output only.
  msibuild "$msi" "${queries[@]}" >"$work/msibuild.log" 2>&1 && ! grep -q . "$work/msibuild.log" || {
    cat "$work/msibuild.log" >&2
    exit 1
  }
}

x64_name="$name-x64"
x86_refusal="$name.msi is for 32-bit Windows. On 64-bit Windows install $x64_name.msi, which brings the 64-bit and the 32-bit Calvix."

# The x86 package: the 32-bit build in the install folder itself, as every version had it.
work="$out/.work/$name/x86"
stage="$work/Calvix"
mkdir -p "$stage"
put_build "$stage" "$build" .
put_common "$stage"
package_registry "$build" Calvix.dll "" Registry.wxi
build_msi x86 ProgramFilesFolder "$name.msi"

# The x64 package: both builds side by side in one folder of the 64-bit Program Files, so that
# one install folder (and one uninstall entry's folder) holds the whole product, with the
# documentation once, laid out as the zip is.
work="$out/.work/$name/x64"
stage="$work/Calvix"
mkdir -p "$stage"
put_build "$stage" "$build" x86
put_build "$stage" "$build64" x64
put_common "$stage"
# Both builds register the one type library, whose version key (with its help folder) the two
# registry views share: each DLL's registration names its own folder there, and registering the
# 32-bit DLL first and then the 64-bit one (as register.cmd does) leaves the 64-bit DLL's folder,
# which both components write, so that it holds whichever the installer writes last.
package_registry "$build" x86/Calvix.dll x64 Registry.wxi
package_registry "$build64" x64/Calvix.dll x64 Registry64.wxi
build_msi x64 ProgramFiles64Folder "$x64_name.msi"

# The zip: the x64 package's files in a folder Calvix-VERSION, with the register scripts (CRLF).
zipdir="$work/zip/$name"
mkdir -p "$zipdir"
cp -r "$stage/." "$zipdir/"
for script in register.cmd unregister.cmd; do sed 's/$/\r/' "$here/$script" >"$zipdir/$script"; done
rm -f "$out/$name.zip"
(cd "$work/zip" && zip -q -r -X "$out/$name.zip" "$name")
rm -rf "$out/.work"
echo "$out/$name.msi"
echo "$out/$x64_name.msi"
echo "$out/$name.zip"
