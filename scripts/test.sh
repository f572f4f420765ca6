#!/usr/bin/env bash
# Builds the project and runs every test. Usage: scripts/test.sh [PRESET]
# PRESET is a configure preset of CMakePresets.json: default, or debug for the
# AddressSanitizer and UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${VESMARIN_TEST_PACKAGES[@]}"

preset=${1:-default}
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel
ctest --preset "$preset" --parallel "$(nproc)"
