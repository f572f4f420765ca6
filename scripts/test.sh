#!/usr/bin/env bash
# Builds the project and runs every test. Usage: scripts/test.sh [PRESET]
# PRESET is a configure preset of CMakePresets.json: default, debug for the
# AddressSanitizer and UndefinedBehaviorSanitizer build, tsan for the ordering
# library and vesmarin-sort under ThreadSanitizer, running the tests that
# start threads (CTest label threads), windows for the ordering library and
# vesmarin-sort cross-built with MinGW-w64, their tests run under Wine, or
# wasm for the ordering library, the npm package and the web page on
# WebAssembly, tested under Node.js and in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

preset=${1:-default}
if [ "$preset" = windows ]; then
  ensure_packages "${VESMARIN_WINDOWS_PACKAGES[@]}"
elif [ "$preset" = wasm ]; then
  ensure_wasm_packages
  ensure_test_locale
  # The JavaScript tests compare with vesmarin-sort and the name generator
  # of the native build.
  cmake --preset default
  cmake --build --preset default --parallel --target vesmarin-sort generate_names
else
  ensure_packages "${VESMARIN_TEST_PACKAGES[@]}"
  ensure_test_locale
fi
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel
ctest --preset "$preset" --parallel "$(nproc)"
if [ "$preset" = windows ]; then
  # Wine's server outlives the tests by a moment: the run ends with it.
  WINEPREFIX="$PWD/build/windows/wine" "$(dirname "$(command -v wine64 || echo /usr/lib/wine/wine64)")/wineserver" --wait || true
fi
