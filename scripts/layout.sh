#!/usr/bin/env bash
# Lays out the program folder (the folder of the executable): the folders the program expects, and
# the sample resource library "data/vobn.zel" when there is none.
set -u
src="$1"; bin="$2"
mkdir -p "$bin/ini" "$bin/data" "$bin/backup" "$bin/模板" || exit 1
lib="$bin/data/vobn.zel"
if [ ! -f "$lib" ]; then
  tmp="$bin/data/vobn.zel.new"
  rm -f "$tmp"
  scripts=()
  for f in "$src"/data/sample/*.sql; do scripts+=(-f "$f"); done
  if "$bin/zelsql" --create "$tmp" && "$bin/zelsql" "$tmp" "${scripts[@]}"; then
    mv "$tmp" "$lib"
    echo "Sample library created: $lib"
  else
    rm -f "$tmp"
    echo "Could not create the sample library" >&2
    exit 1
  fi
fi
