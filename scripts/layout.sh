#!/usr/bin/env bash
# Lays out the program folder (the folder of the executable): the folders the program expects.
set -u
src="$1"; bin="$2"
mkdir -p "$bin/ini" "$bin/data" "$bin/backup" "$bin/模板" || exit 1
