#!/bin/sh
# usage: make-wide-tree.sh DIR
# 100 folders of 100 empty files with names of about 100 bytes: a search whose result takes
# several MiB, for the file search's test with little address space left.
set -eu
dir="$1"
rm -rf "$dir"
mkdir -p "$dir"
stem="$(printf '%0100d' 0)"
for folder in $(seq 0 99); do
  mkdir "$dir/d$folder"
  (cd "$dir/d$folder" && for file in $(seq 0 99); do : >"$stem$file"; done)
done
touch "$dir.stamp"
