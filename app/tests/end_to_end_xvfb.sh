#!/usr/bin/env bash
# End to end under Xvfb: installs the program from the build tree, starts it,
# waits for its window "Vesmarin", saves screenshots at 96 and 120 pixels per
# inch, and checks the exit codes: 0 after SIGTERM, SIGINT and SIGHUP, and 1
# with one line on standard error when the display goes away.
# Usage: end_to_end_xvfb.sh BUILD-DIR OUTPUT-DIR GRAB-PROGRAM
# Exits 77 (skipped) when Xvfb is not installed.
set -euo pipefail
build=$1 out=$2 grab=$3

for tool in Xvfb xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages xvfb, x11-utils)"
    exit 77
  fi
done

rm -rf "$out"
mkdir -p "$out"
prefix=$out/install
cmake --install "$build" --prefix "$prefix" --component vesmarin_app >"$out/install.log"
for file in bin/vesmarin share/applications/vesmarin.desktop \
  share/icons/hicolor/32x32/apps/vesmarin.png; do
  [ -f "$prefix/$file" ] || { echo "FAIL: $file not installed" >&2; exit 1; }
done

xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

start_xvfb() {
  exec 3> >(cat >"$out/display")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$out/display" ] && break
    sleep 0.1
  done
  export DISPLAY=:$(head -n1 "$out/display")
  [ "$DISPLAY" != ":" ] || { echo "FAIL: Xvfb did not start" >&2; cat "$out/xvfb.log" >&2; exit 1; }
}

# Waits until a window titled "Vesmarin" is viewable; prints its geometry
# as X Y WIDTH HEIGHT.
wait_for_window() {
  local info
  for _ in $(seq 200); do
    if info=$(xwininfo -name Vesmarin 2>/dev/null) && grep -q 'IsViewable' <<<"$info"; then
      awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
           /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}' <<<"$info"
      return 0
    fi
    kill -0 "$app_pid" 2>/dev/null || { echo "FAIL: the program ended early" >&2; return 1; }
    sleep 0.1
  done
  echo "FAIL: no window titled Vesmarin" >&2
  return 1
}

start_xvfb
# Each run ends by another of the signals that end the program like closing
# its window; the last run takes no screenshot.
for run in 96:TERM 120:INT 96:HUP; do
  ppi=${run%:*} signal=${run#*:}
  QT_FONT_DPI=$ppi "$prefix/bin/vesmarin" 2>"$out/stderr-$ppi.log" &
  app_pid=$!
  geometry=$(wait_for_window)
  echo "window at $ppi ppi: $geometry (x y width height)"
  if [ "$signal" != HUP ]; then
    sleep 1  # let the first paint settle
    # shellcheck disable=SC2086
    "$grab" "$out/vesmarin-$ppi.png" $geometry
    echo "screenshot $out/vesmarin-$ppi.png"
  fi
  kill -"$signal" "$app_pid"
  status=0
  wait "$app_pid" || status=$?
  app_pid=
  if [ "$status" -ne 0 ]; then
    echo "FAIL: exit code $status after SIG$signal" >&2
    cat "$out/stderr-$ppi.log" >&2
    exit 1
  fi
  echo "ok: exit code 0 after SIG$signal"
done

# The display goes away under the running program.
"$prefix/bin/vesmarin" 2>"$out/stderr-lost.log" &
app_pid=$!
wait_for_window >/dev/null
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
status=0
wait "$app_pid" || status=$?
app_pid=
reason=$(grep -v '^QStandardPaths:' "$out/stderr-lost.log" || true)
if [ "$status" -ne 1 ] || [ "$(grep -c . <<<"$reason")" -ne 1 ] ||
  [[ "$reason" != "vesmarin: lost the connection to the display:"* ]]; then
  echo "FAIL: display gone: exit code $status, standard error:" >&2
  cat "$out/stderr-lost.log" >&2
  exit 1
fi
echo "ok: display gone: exit code 1, $reason"
