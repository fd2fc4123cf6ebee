#!/usr/bin/env bash
# Installs what is missing, builds, lays out the program folder and starts the program in it.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/scripts/deps.sh"
zel_install_deps || { echo "package installation failed"; exit 1; }
zel_build "$here" || { echo "build failed"; exit 1; }
bin="$here/build/bin"
"$here/scripts/layout.sh" "$here" "$bin" || exit 1
cd "$bin" && exec ./zel2000 "$@"
