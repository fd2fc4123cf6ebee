#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
# Sourced by run.sh and test.sh.
ZEL_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev
  libsqlite3-dev
  libqrencode-dev libzbar-dev
  fonts-noto-cjk qt6-translations-l10n
  pxlib-dev libfreexl-dev mdbtools-dev libzip-dev unixodbc-dev odbcinst libsqliteodbc
  qt6-multimedia-dev
  libxlsxwriter-dev libreoffice-writer-nogui libreoffice-calc-nogui
)

zel_install_deps() {
  local missing=()
  for p in "${ZEL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

zel_build() {
  local dir="$1"
  if [ ! -f "$dir/build/build.ninja" ]; then
    cmake -S "$dir" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo || return 1
  fi
  cmake --build "$dir/build" -j"$(nproc)" || return 1
}
