#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
# Sourced by run.sh and test.sh.
ZEL_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev
  libsqlite3-dev libicu-dev
  libqrencode-dev libzbar-dev
  fonts-noto-cjk qt6-translations-l10n
  pxlib-dev libfreexl-dev mdbtools-dev libzip-dev unixodbc-dev odbcinst libsqliteodbc
  qt6-multimedia-dev qt6-charts-dev
  libxlsxwriter-dev libreoffice-writer-nogui libreoffice-calc-nogui
  libqt6sql6-sqlite
  libcurl4-openssl-dev
  python3-pyftpdlib
  libzint-dev
  poppler-utils
  sane-utils
  sqlite3
  postgresql libpq-dev
  qt6-webengine-dev
  fcitx5-frontend-qt6
  libglib2.0-bin gsettings-desktop-schemas
  dbus-daemon
)

# What the sanitizer and fuzzing build adds (./test.sh --ci): clang, its sanitizer and libFuzzer
# runtimes, and llvm-symbolizer for readable stack traces.
ZEL_CI_PACKAGES=(
  clang libclang-rt-dev llvm
)

# zel_install_deps [package...]: installs the given packages (ZEL_PACKAGES when none are given)
# that are missing.
zel_install_deps() {
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${ZEL_PACKAGES[@]}")
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

# zel_build <source folder> [<build folder name> [cmake option...]]: configures the build folder
# (default "build") on first use with the options given, then builds it incrementally.
zel_build() {
  local dir="$1"
  local build="$dir/${2:-build}"
  shift $(( $# < 2 ? $# : 2 ))
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" || return 1
  fi
  cmake --build "$build" -j"$(nproc)" || return 1
}
