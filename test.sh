#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/scripts/deps.sh"
zel_install_deps || { echo "package installation failed"; exit 1; }
zel_build "$here" || { echo "build failed"; exit 1; }
cd "$here/build" && ctest --output-on-failure -j"$(nproc)"
