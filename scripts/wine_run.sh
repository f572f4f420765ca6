#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: wine_run.sh PROGRAM
# [ARGUMENT]... Its Wine prefix is build/windows/wine (WINEPREFIX overrides
# it), made on first use; no display is used, and Wine's own messages are off.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/windows/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer is offered, and no window is opened.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Several tests may start at once: one of them makes the prefix.
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot --init </dev/null >/dev/null 2>&1
      "$(dirname "$wine")/wineserver" --wait </dev/null >/dev/null 2>&1 || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# The server that the first program would start outlives it and would hold
# its output open, so that a test seems to run until the server ends: it is
# started apart, its output nowhere, and stays up 30 s past the last program.
"$(dirname "$wine")/wineserver" -p30 </dev/null >/dev/null 2>&1 || true
# Debian's Wine has no preloader to reserve its fixed addresses before the
# kernel places a new process's own mappings, so that with address layout
# randomisation a program now and then fails to start ("failed to map the
# shared user data", CreateProcess's ERROR_INTERNAL_ERROR): every program
# here, and those they start, run without it.
exec setarch "$(uname -m)" -R "$wine" "$@"
