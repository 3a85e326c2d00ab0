#!/bin/sh
# usage: make-link-tree.sh DIR
# A small tree whose directory links lead back into it, for the file search's tests.
set -eu
dir="$1"
rm -rf "$dir"
mkdir -p "$dir/inner/deeper" "$dir/other"
echo top >"$dir/top.txt"
echo inner >"$dir/inner/inner.txt"
echo deeper >"$dir/inner/deeper/deeper.txt"
echo other >"$dir/other/other.txt"
ln -s .. "$dir/inner/back"
ln -s . "$dir/inner/self"
ln -s ../.. "$dir/inner/deeper/up2"
ln -s ../other "$dir/inner/side"
ln -s "$(realpath "$dir")" "$dir/other/root"
touch "$dir.stamp"
