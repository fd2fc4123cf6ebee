#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
#
# ./test.sh --ci then also builds the libraries in build-asan/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (-DZEL_FUZZ=ON), links the tests compiled in build/ against them
# (-DZEL_TEST_OBJECTS), runs every test again there, and runs each fuzz target for a bounded time
# (scripts/fuzz.sh). Any finding fails the run.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
ci=0
for arg in "$@"; do
  case "$arg" in
    --ci) ci=1 ;;
    *) echo "usage: $0 [--ci]"; exit 2 ;;
  esac
done
. "$here/scripts/deps.sh"
zel_install_deps || { echo "package installation failed"; exit 1; }
zel_build "$here" || { echo "build failed"; exit 1; }
(cd "$here/build" && ctest --output-on-failure -j"$(nproc)") || exit 1
[ "$ci" -eq 1 ] || exit 0

zel_install_deps "${ZEL_CI_PACKAGES[@]}" || { echo "package installation failed"; exit 1; }
zel_build "$here" build-asan -DCMAKE_CXX_COMPILER=clang++ -DZEL_FUZZ=ON -DZEL_TEST_OBJECTS="$here/build" \
  || { echo "sanitizer build failed"; exit 1; }
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1"
# Leaks of third-party code that we cannot fix, each with its reason.
export LSAN_OPTIONS="suppressions='$here/scripts/lsan.supp'"
(cd "$here/build-asan" && ctest --output-on-failure -j"$(nproc)") || exit 1
# Up to ten seconds per target and about two and a half minutes in all keep the whole run within
# its time on two cores; fuzz longer by hand.
"$here/scripts/fuzz.sh" "$here/build-asan" 10 150
