#!/usr/bin/env bash
# Builds the window program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${VESMARIN_RUN_PACKAGES[@]}"

cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DVESMARIN_BUILD_BENCHMARKS=OFF -DVESMARIN_WERROR=OFF
cmake --build build/run --parallel --target vesmarin
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: set DISPLAY or WAYLAND_DISPLAY to start Vesmarin (built as build/run/app/vesmarin)." >&2
  exit 1
fi
exec build/run/app/vesmarin
