# Sourced by the host's check scripts, run as SCRIPT PREFIX HOST: Wine set up for the private
# prefix, the host program in $host, the script's folder in $here and the repository in $root,
# a work folder $work removed at exit, and fail, which prints a problem and counts it in $problems.
set -uo pipefail
here="$(dirname "$(realpath "$0")")"
root="$(realpath "$here/../../..")"
. "$root/scripts/wine-env.sh" "$1"
host="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
problems=0
fail() {
  echo "FAIL: $*"
  problems=$((problems + 1))
}
