# Sourced by the Wine scripts: a private prefix, quiet, no Gecko or Mono prompts.
# usage: . wine-env.sh PREFIX
# A prefix is 32-bit unless it says otherwise: one that exists keeps the architecture it was
# booted with (its system.reg records it); a new one is 64-bit when its folder name ends in
# "64" or "64x". In a 64-bit prefix the clients are the 32-bit tools of syswow64, as on 64-bit
# Windows the 64-bit regsvr32 and cscript do not see a 32-bit server; in one whose name ends
# in "64x" (the lanes of the 64-bit DLL) they are the 64-bit tools of system32.
# CALVIX_REGSVR32_X86 is the regsvr32 of the 32-bit DLL in every prefix.
export WINEPREFIX="$(realpath -m "$1")"
if [ -f "$WINEPREFIX/system.reg" ]; then
  if grep -q '^#arch=win64' "$WINEPREFIX/system.reg"; then WINEARCH=win64; else WINEARCH=win32; fi
else
  case "$WINEPREFIX" in *64 | *64x) WINEARCH=win64 ;; *) WINEARCH=win32 ;; esac
fi
export WINEARCH
export WINEDEBUG="${CALVIX_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

if [ "$WINEARCH" = win64 ]; then
  # Debian puts the 64-bit loader beside the 32-bit one, not on the PATH; it hands 32-bit
  # programs to the 32-bit loader itself.
  CALVIX_WINE_LOADER=/usr/lib/wine/wine64
  CALVIX_REGSVR32_X86='C:\windows\syswow64\regsvr32.exe'
  case "$WINEPREFIX" in
  *64x)
    CALVIX_REGSVR32='C:\windows\system32\regsvr32.exe'
    CALVIX_CSCRIPT='C:\windows\system32\cscript.exe'
    ;;
  *)
    CALVIX_REGSVR32="$CALVIX_REGSVR32_X86"
    CALVIX_CSCRIPT='C:\windows\syswow64\cscript.exe'
    ;;
  esac
else
  CALVIX_WINE_LOADER="$(command -v wine || echo wine)"
  CALVIX_REGSVR32=regsvr32
  CALVIX_REGSVR32_X86=regsvr32
  CALVIX_CSCRIPT=cscript.exe
fi
wine() { "$CALVIX_WINE_LOADER" "$@"; }
wineboot() { wine wineboot "$@"; }

# Windows form of a Unix path, through the Z: drive.
winpath() {
  local p
  p="$(realpath -m "$1")"
  printf 'Z:%s' "${p//\//\\}"
}
