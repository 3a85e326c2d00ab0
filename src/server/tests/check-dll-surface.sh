#!/usr/bin/env bash
# usage: check-dll-surface.sh OBJDUMP DLL
# Calvix.dll must load on a bare system and offer nothing but the server's entry points: it may
# import only the system's own libraries (the spooler is looked up at run time, never imported)
# and export exactly DllGetClassObject, DllCanUnloadNow, DllRegisterServer, DllUnregisterServer
# and DllInstall (the per-user registration), by name.
set -uo pipefail
objdump="$1"
dll="$2"

headers="$("$objdump" -p "$dll")" || { echo "cannot read $dll" >&2; exit 1; }
failed=0

allowed="KERNEL32.DLL ADVAPI32.DLL MSVCRT.DLL OLE32.DLL OLEAUT32.DLL USER32.DLL SHELL32.DLL SHLWAPI.DLL VERSION.DLL"
imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:lower:]' '[:upper:]' | sort -u)"
if [ -z "$imports" ]; then
  echo "no import table found" >&2
  failed=1
fi
for dll_name in $imports; do
  case " $allowed " in
  *" $dll_name "*) ;;
  *)
    echo "imports $dll_name, which is not among the allowed system libraries" >&2
    failed=1
    ;;
  esac
done

# Names listed in the export name table, one per line.
exports="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' <<<"$headers" | sort)"
expected="$(printf '%s\n' DllCanUnloadNow DllGetClassObject DllInstall DllRegisterServer DllUnregisterServer | sort)"
entry_points="$(wc -l <<<"$expected")"
if [ "$exports" != "$expected" ]; then
  echo "exports differ from the $entry_points entry points:" >&2
  diff <(echo "$expected") <(echo "$exports") >&2
  failed=1
fi
count="$(sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-fA-F]*\)$/\1/p' <<<"$headers" | head -1)"
if [ "$((16#${count:-0}))" != "$entry_points" ]; then
  echo "export address table has $((16#${count:-0})) entries, not $entry_points (exports by ordinal only?)" >&2
  failed=1
fi

[ "$failed" = 0 ] && echo "imports: $(echo $imports); exports: $(echo $exports)"
exit "$failed"
