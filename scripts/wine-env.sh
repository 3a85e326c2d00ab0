# Sourced by the Wine scripts: a private 32-bit prefix, quiet, no Gecko or Mono prompts.
# usage: . wine-env.sh PREFIX
export WINEPREFIX="$(realpath -m "$1")"
export WINEARCH=win32
export WINEDEBUG="${CALVIX_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

# Windows form of a Unix path, through the Z: drive.
winpath() {
  local p
  p="$(realpath -m "$1")"
  printf 'Z:%s' "${p//\//\\}"
}
