#!/usr/bin/env bash
# Starts the Vesmarin window on a fresh Debian 12 machine: installs the Debian
# packages it needs that are missing (scripts/packages.sh), builds the program
# in build/run and starts it. Without a display (DISPLAY or WAYLAND_DISPLAY)
# it says so and exits with code 1 before installing or building anything.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "scripts/run.sh: no display: Vesmarin is a window program; run it in a desktop session (DISPLAY or WAYLAND_DISPLAY set)." >&2
  exit 1
fi

source scripts/packages.sh
ensure_packages "${VESMARIN_RUN_PACKAGES[@]}"

cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DVESMARIN_BUILD_CLI=OFF -DVESMARIN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/run --parallel --target vesmarin
exec build/run/app/vesmarin
