#!/usr/bin/env bash
# The program without a usable display ends with exit code 1 and one line on
# standard error that says why, never with Qt's abort.
# Usage: start_without_display.sh PROGRAM
set -uo pipefail
program=$1
failures=0

# A display number nobody serves.
unused=:$((RANDOM % 1000 + 2000))
while [ -e "/tmp/.X11-unix/X${unused#:}" ]; do unused=:$((${unused#:} + 1)); done

check() {  # NAME EXPECTED-TEXT ENV...
  local name=$1 expected=$2
  shift 2
  local stderr status
  stderr=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" 2>&1 >/dev/null)
  status=$?
  local lines
  lines=$(printf '%s\n' "$stderr" | grep -v '^QStandardPaths:' | grep -c .)
  if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || [[ "$stderr" != *"$expected"* ]]; then
    echo "FAIL $name: exit code $status, standard error:" >&2
    printf '%s\n' "$stderr" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name: $(printf '%s\n' "$stderr" | grep -v '^QStandardPaths:')"
  fi
}

check "no display set" "vesmarin: cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set"
check "X11 platform without DISPLAY" "vesmarin: cannot open the display: DISPLAY is not set" \
  QT_QPA_PLATFORM=xcb
check "display nobody serves" "vesmarin: cannot open the display: could not connect to display $unused" \
  DISPLAY="$unused"
check "unknown platform" "vesmarin: cannot open the display:" QT_QPA_PLATFORM=no-such-platform

exit $((failures > 0))
