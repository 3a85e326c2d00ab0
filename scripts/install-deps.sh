#!/usr/bin/env bash
# usage: install-deps.sh [--check]
# Installs the Debian packages the build, the tests and the packages need, only when one is
# missing; with --check only names the missing ones and fails. Wine's 32-bit runtime needs the
# i386 architecture; wine64 gives the 64-bit prefix, where the 32-bit server
# runs under WOW64 as on 64-bit Windows.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev clang-format
  libgtest-dev googletest
  g++-mingw-w64-i686 g++-mingw-w64-x86-64-posix mingw-w64-tools
  libwine-dev wine wine32:i386 wine64
  openssl osslsigncode
  chromium libpcre2-dev
  wixl msitools zip unzip jq python3 python3-jsonschema locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--check" ]; then
  echo "missing Debian packages: ${missing[*]} (make deps installs them)" >&2
  exit 1
fi

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
