#!/usr/bin/env bash
# End to end under Xvfb: installs the program from the build tree and runs
# it on a bare X server and under the openbox window manager, at 96, 120, 144
# and 150 pixels per inch, set by Xft.dpi, QT_FONT_DPI, QT_SCREEN_SCALE_FACTORS
# or QT_SCALE_FACTOR. Each time it checks the client area's size (the
# layout's 968 x 685, or that scaled with the controls where they grow),
# measures the window in a screenshot against the stored layout scaled to
# the density (the third list and the credit line whole inside the client
# area), checks that the frame is centred on the work area and ends the
# program by a signal (exit code 0). On the way: Qt's options on the command
# line are not read, a pasted name of a million digits leaves the window
# usable, screen readers see the window as a frame named by its title over
# AT-SPI, and the program ends with exit code 1 when the display goes away.
# The screenshots stay in OUTPUT-DIR.
# Usage: end_to_end_xvfb.sh BUILD-DIR OUTPUT-DIR HELPER-DIR APP-ID
# HELPER-DIR holds vesmarin_grab_screen, vesmarin_measure_controls,
# vesmarin_measure_ink and vesmarin_hold_clipboard; APP-ID names the desktop
# file and the icons.
# Exits 77 (skipped) when a tool is not installed.
set -euo pipefail
build=$1 out=$2 helpers=$3 app_id=$4

for tool in Xvfb xwininfo xprop xdotool openbox dbus-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages xvfb, x11-utils, xdotool, openbox, dbus-daemon)"
    exit 77
  fi
done
# The accessibility bus and a client of it.
python=/usr/bin/python3
if [ ! -x /usr/libexec/at-spi-bus-launcher ] ||
  ! "$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
  echo "SKIP: no AT-SPI (Debian packages at-spi2-core, python3-gi, gir1.2-atspi-2.0)"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)

# The platform and the density are this script's to set.
export QT_QPA_PLATFORM=xcb
unset QT_FONT_DPI QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING \
  QT_USE_PHYSICAL_DPI WAYLAND_DISPLAY

rm -rf "$out"
mkdir -p "$out"
prefix=$out/install
cmake --install "$build" --prefix "$prefix" --component vesmarin_app >"$out/install.log"
for file in bin/vesmarin share/applications/"$app_id".desktop \
  share/icons/hicolor/32x32/apps/"$app_id".png; do
  [ -f "$prefix/$file" ] || { echo "FAIL: $file not installed" >&2; exit 1; }
done

xvfb_pid= app_pid= wm_pid= clipboard_pid= bus_pid= bus_dir=
cleanup() {
  local pid
  for pid in "$clipboard_pid" "$app_pid" "$bus_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  [ -z "$bus_dir" ] || rm -rf "$bus_dir"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

start_xvfb() {
  exec 3> >(cat >"$out/display")
  # -noreset: the root window keeps its properties (Xft.dpi) while no client is connected.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$out/display" ] && break
    sleep 0.1
  done
  export DISPLAY=:$(head -n1 "$out/display")
  [ "$DISPLAY" != ":" ] || { cat "$out/xvfb.log" >&2; fail "Xvfb did not start"; }
}

start_openbox() {
  mkdir -p "$out/openbox"
  HOME=$out/openbox XDG_CONFIG_HOME=$out/openbox XDG_CACHE_HOME=$out/openbox \
    openbox --sm-disable >"$out/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "openbox did not start"
}

# Waits until a window titled $1 is viewable; prints its id and the client
# area's geometry: ID X Y WIDTH HEIGHT.
wait_for_window() {
  local info
  for _ in $(seq 300); do
    if info=$(xwininfo -name "$1" 2>/dev/null) && grep -q 'IsViewable' <<<"$info"; then
      awk '/Window id:/ {id=$4} /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
           /Width:/ {w=$NF} /Height:/ {h=$NF} END {print id, x, y, w, h}' <<<"$info"
      return 0
    fi
    kill -0 "$app_pid" 2>/dev/null || { echo "FAIL: the program ended early" >&2; return 1; }
    sleep 0.1
  done
  echo "FAIL: no window titled $1" >&2
  return 1
}

# The client area of the window with id $1: X Y WIDTH HEIGHT.
client_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# value * numerator / denominator, rounded half up (all of them >= 0).
mul_div() {
  echo $((($1 * $2 + $3 / 2) / $3))
}

# The stored rectangle X Y WIDTH HEIGHT scaled by $text_height / 16 and cut
# to the panel: X,Y,WIDTH,HEIGHT.
visible_rect() {
  local x y w h right bottom
  x=$(mul_div "$1" "$text_height" 16) y=$(mul_div "$2" "$text_height" 16)
  w=$(mul_div "$3" "$text_height" 16) h=$(mul_div "$4" "$text_height" 16)
  right=$((x + w < client_w ? x + w : client_w))
  bottom=$((y + h < panel_height ? y + h : panel_height))
  echo "$x,$y,$((right - x)),$((bottom - y))"
}

# The work area: X Y WIDTH HEIGHT (without a window manager, the whole screen).
work_area() {
  local work
  work=$(xprop -root _NET_WORKAREA 2>/dev/null |
    sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
  echo "${work:-0 0 1280 1024}"
}

# What the window manager's frame adds to the client area of the window
# with id $1: LEFT RIGHT TOP BOTTOM (0 0 0 0 without a frame).
frame_extents() {
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
  echo "${extents:-0 0 0 0}"
}

# The frame (the client area when the window manager adds none) is centred
# on the work area within one pixel; waits for the window manager to settle.
check_centred() {
  local id=$1 frame_x frame_y frame_w frame_h dx dy
  read -r wx wy ww wh <<<"$(work_area)"
  for _ in $(seq 50); do
    read -r x y w h <<<"$(client_geometry "$id")"
    read -r left right top bottom <<<"$(frame_extents "$id")"
    frame_x=$((x - left)) frame_y=$((y - top))
    frame_w=$((w + left + right)) frame_h=$((h + top + bottom))
    # Twice the distance of the centres.
    dx=$((2 * frame_x + frame_w - 2 * wx - ww)) dy=$((2 * frame_y + frame_h - 2 * wy - wh))
    if [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]; then
      echo "frame ${frame_w}x${frame_h} at $frame_x,$frame_y on the work area ${ww}x${wh} at $wx,$wy: centred"
      return 0
    fi
    sleep 0.1
  done
  fail "frame ${frame_w}x${frame_h} at $frame_x,$frame_y is not centred on the work area ${ww}x${wh} at $wx,$wy"
}

# Measures the controls in a screenshot of the client area until they stand
# where the layout puts them (the first paint may still be on its way).
check_layout() {
  local name=$1 shot=$out/vesmarin-$1.png expected measured controls=()
  # Memo2 lies in front of Button1, whose left edge its right border covers
  # (at the layout's scale both stand at 656; rounding may part them).
  local button memo2_border bx by bw bh
  button=$(visible_rect 656 176 75 73)
  memo2_border=$(($(mul_div 472 "$text_height" 16) + $(mul_div 185 "$text_height" 16) - 1))
  IFS=, read -r bx by bw bh <<<"$button"
  [ "$memo2_border" -le "$bx" ] || button="$memo2_border,$by,$((bw - memo2_border + bx)),$bh"
  # Memo1 follows the edges of a window cut to the work area.
  local memo1
  memo1="$(mul_div 10 "$text_height" 16),$(mul_div 32 "$text_height" 16)"
  memo1+=",$(($(mul_div 431 "$text_height" 16) - scaled_w + client_w))"
  memo1+=",$(($(mul_div 601 "$text_height" 16) - scaled_h + client_h))"
  local -A rects=(
    [Memo1]="oooo $memo1"
    [Button1]="oooi $button"
    [Memo2]="oooo $(visible_rect 472 56 185 577)"
    [Memo3]="oooo $(visible_rect 744 56 185 577)")
  expected=
  for control in Memo1 Button1 Memo2 Memo3; do
    read -r edges rect <<<"${rects[$control]}"
    controls+=("$control:$edges:$rect")
    expected+="$control ${rect//,/ }"$'\n'
  done
  for _ in $(seq 20); do
    "$helpers/vesmarin_grab_screen" "$shot" "$client_x" "$client_y" "$client_w" "$client_h"
    measured=$("$helpers/vesmarin_measure_controls" "$shot" "0,0,$client_w,$panel_height" \
      "${controls[@]}" || true)$'\n'
    [ "$measured" = "$expected" ] && break
    sleep 0.5
  done
  if [ "$measured" != "$expected" ]; then
    printf 'expected:\n%smeasured in %s:\n%s' "$expected" "$shot" "$measured" >&2
    fail "the controls at $name are not where the layout puts them"
  fi
  printf '%s' "$measured" | sed 's/^/  /'
  # The third list, where the result shows, ends inside the client area
  # unless the screen is too small for the grown window.
  local memo3_x memo3_w
  read -r _ memo3_x _ memo3_w _ <<<"$(grep '^Memo3 ' <<<"$measured")"
  if [ "$client_w" -lt "$scaled_w" ]; then
    echo "  the window cut to the work area by $((scaled_w - client_w))x$((scaled_h - client_h)): the third list runs to the client area's edge"
  else
    [ $((memo3_x + memo3_w)) -le "$client_w" ] ||
      fail "the third list's right edge $((memo3_x + memo3_w)) is beyond the client area's $client_w"
    echo "  the third list's right edge at $((memo3_x + memo3_w)), inside the client width $client_w"
  fi
  check_credit_line "$shot"
}

# The credit line's blue text and underline stand in the strip below the
# panel, centred, and end above the client area's bottom.
check_credit_line() {
  local ink x y w h
  ink=$("$helpers/vesmarin_measure_ink" "$1" "0,$panel_height,$client_w,$((client_h - panel_height))" \
    0000FF) || fail "no credit line below the panel in $1: $ink"
  read -r x y w h <<<"$ink"
  local off_centre=$((2 * x + w - client_w))
  [ $((y + h)) -le "$client_h" ] && [ "${off_centre#-}" -le 4 ] ||
    fail "the credit line's text ${w}x$h at $x,$y is not centred in the strip of ${client_w}x$client_h"
  echo "  the credit line's text ${w}x$h at $x,$y: its bottom $((y + h)) inside the client height $client_h"
}

# A name of a million digits pasted into Memo2, then "Custom Sort!": the
# error box opens, and Return closes it.
paste_long_name() {
  local started elapsed box
  { printf 'A'; head -c 1000000 /dev/zero | tr '\0' 7; printf '.gif\n'; } >"$out/long-name.txt"
  "$helpers/vesmarin_hold_clipboard" "$out/long-name.txt" >"$out/clipboard.log" 2>&1 &
  clipboard_pid=$!
  for _ in $(seq 100); do
    grep -q ready "$out/clipboard.log" && break
    sleep 0.1
  done
  started=$(date +%s%N)
  xdotool mousemove --sync $((client_x + memo2_x + 20)) $((client_y + memo2_y + 20)) click 1
  xdotool key ctrl+Home ctrl+v
  xdotool mousemove --sync $((client_x + button_x + 10)) $((client_y + button_y + 10)) click 1
  box=$(wait_for_window vesmarin) || fail "no error box after pasting a million digits"
  elapsed=$((($(date +%s%N) - started) / 1000000))
  echo "  ok: a pasted name of a million digits, \"Custom Sort!\": the error box after $elapsed ms"
  "$helpers/vesmarin_grab_screen" "$out/error-box.png"
  xdotool key Return
  for _ in $(seq 100); do
    xwininfo -id "${box%% *}" 2>/dev/null | grep -q IsViewable || break
    sleep 0.1
  done
  ! xwininfo -id "${box%% *}" 2>/dev/null | grep -q IsViewable || fail "Return left the box open"
  kill "$clipboard_pid"
  wait "$clipboard_pid" 2>/dev/null || true
  clipboard_pid=
}

# One run: NAME PPI TEXT-HEIGHT SIGNAL [SETTING...] [-- ARGUMENT...]
# A setting is VARIABLE=VALUE for the environment or Xft.dpi=VALUE for the
# X resource. $after, when set, names a step to take before the signal.
run() {
  local name=$1 ppi=$2 signal=$4 settings=() arguments=() window status started setting
  text_height=$3
  shift 4
  while [ $# -gt 0 ] && [ "$1" != -- ]; do settings+=("$1"); shift; done
  [ $# -gt 0 ] && shift && arguments=("$@")
  local environment=()
  for setting in "${settings[@]}"; do
    if [[ "$setting" == Xft.dpi=* ]]; then
      xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:"$'\t'"${setting#*=}"$'\n'
    else
      environment+=("$setting")
    fi
  done
  # The layout's client area, grown by the controls' scale where they grow.
  scaled_w=968 scaled_h=685
  if [ "$text_height" -gt 16 ]; then
    scaled_w=$(mul_div 968 "$text_height" 16) scaled_h=$(mul_div 685 "$text_height" 16)
  fi
  local expected_w expected_h
  echo "$name: $ppi pixels per inch (${settings[*]:-no setting}${arguments[*]:+, arguments ${arguments[*]}})"
  env "${environment[@]}" "$prefix/bin/vesmarin" "${arguments[@]}" 2>"$out/stderr-$name.log" &
  app_pid=$!
  window=$(wait_for_window Vesmarin) || { cat "$out/stderr-$name.log" >&2; exit 1; }
  read -r window_id client_x client_y client_w client_h <<<"$window"
  check_centred "$window_id" | sed 's/^/  /'
  # A grown frame is cut to the work area where it does not fit. The window
  # manager may have moved and resized the window.
  for _ in $(seq 50); do
    read -r _ _ ww wh <<<"$(work_area)"
    read -r left right top bottom <<<"$(frame_extents "$window_id")"
    expected_w=$scaled_w expected_h=$scaled_h
    if [ "$text_height" -gt 16 ]; then
      [ "$expected_w" -le $((ww - left - right)) ] || expected_w=$((ww - left - right))
      [ "$expected_h" -le $((wh - top - bottom)) ] || expected_h=$((wh - top - bottom))
    fi
    read -r client_x client_y client_w client_h <<<"$(client_geometry "$window_id")"
    [ "${client_w}x$client_h" = "${expected_w}x$expected_h" ] && break
    sleep 0.1
  done
  [ "${client_w}x$client_h" = "${expected_w}x$expected_h" ] ||
    fail "client area ${client_w}x$client_h, not ${expected_w}x$expected_h"
  echo "  client area ${client_w}x$client_h at $client_x,$client_y"
  panel_height=$((client_h - $(mul_div 23 "$text_height" 16)))
  check_layout "$name"
  memo2_x=$(mul_div 472 "$text_height" 16) memo2_y=$(mul_div 56 "$text_height" 16)
  button_x=$(mul_div 656 "$text_height" 16) button_y=$(mul_div 176 "$text_height" 16)
  [ -z "${after:-}" ] || "$after"
  started=$(date +%s%N)
  kill -"$signal" "$app_pid"
  status=0
  wait "$app_pid" || status=$?
  app_pid=
  if [ "$status" -ne 0 ]; then
    cat "$out/stderr-$name.log" >&2
    fail "exit code $status after SIG$signal"
  fi
  echo "  ok: exit code 0 after SIG$signal, $((($(date +%s%N) - started) / 1000000)) ms"
  xprop -root -remove RESOURCE_MANAGER
}

# After "Custom Sort!", both lists filled: the picture for the README.
sort_and_take_picture() {
  xdotool mousemove --sync $((client_x + button_x + 10)) $((client_y + button_y + 10)) click 1
  sleep 1
  "$helpers/vesmarin_grab_screen" "$out/vesmarin-sorted.png" "$client_x" "$client_y" \
    "$client_w" "$client_h"
  echo "  screenshot after \"Custom Sort!\": $out/vesmarin-sorted.png"
}

# What a screen reader sees, over a session bus of this script's own (the bus
# starts the accessibility bus when the program asks for it).
# The bus's socket lies in a short temporary folder: a Unix socket's path
# holds at most 107 bytes, which a deep build folder (a package build's) passes.
check_accessible_tree() {
  local runtime status
  bus_dir=$(mktemp -d "${TMPDIR:-/tmp}/vesmarin-bus.XXXXXX")
  runtime=$bus_dir
  export XDG_RUNTIME_DIR=$runtime
  dbus-daemon --session --address="unix:path=$runtime/bus" --nofork --print-address=3 \
    3>"$out/bus-address" >"$out/dbus.log" 2>&1 &
  bus_pid=$!
  for _ in $(seq 100); do
    [ -s "$out/bus-address" ] && break
    sleep 0.1
  done
  [ -s "$out/bus-address" ] || fail "the session bus did not start"
  echo "accessibility: the tree over AT-SPI"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$out/bus-address") QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$prefix/bin/vesmarin" 2>"$out/stderr-accessible.log" &
  app_pid=$!
  wait_for_window Vesmarin >/dev/null
  status=0
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$out/bus-address") \
    "$python" "$here/accessible_tree.py" vesmarin Vesmarin >"$out/accessible-tree.txt" 2>&1 ||
    status=$?
  sed 's/^/  /' "$out/accessible-tree.txt"
  [ "$status" -eq 0 ] || fail "screen readers see the window wrongly"
  kill "$app_pid"
  wait "$app_pid" || fail "exit code $? after SIGTERM"
  app_pid=
  # The accessibility bus ends with the session bus.
  kill "$bus_pid"
  wait "$bus_pid" 2>/dev/null || true
  bus_pid=
  echo "  ok: the window is a frame named by its title, the panel a panel"
}

# The text height of the window's font, Arial as Liberation Sans stands in
# for it (fonts-liberation2): "0" is 13, 16, 20, 21 and 25 pixels high at
# 96, 120, 144, 150 and 192 pixels per inch, so the controls scale by 13/16,
# 1, 20/16, 21/16 and 25/16, and the client area by the last three; at 192
# it does not fit the screen of 1280 x 1024 and is cut to the work area.
start_xvfb
# Qt's own options would run the program on no X display, mirror the layout
# and retitle the window; it takes nothing from its command line.
after= run bare-96 96 13 TERM -- -platform offscreen -reverse -qwindowtitle Wrong
after=sort_and_take_picture run bare-120 120 16 INT QT_FONT_DPI=120
after= run bare-144 144 20 HUP Xft.dpi=144
after= run bare-192 192 25 TERM Xft.dpi=192

start_openbox
after=paste_long_name run openbox-96 96 13 TERM
after= run openbox-120 120 16 INT QT_SCREEN_SCALE_FACTORS=1.25
after= run openbox-144 144 20 HUP QT_SCREEN_SCALE_FACTORS=1.5
after= run openbox-150 150 21 TERM Xft.dpi=120 QT_SCALE_FACTOR=1.25
after= run openbox-192 192 25 INT QT_SCREEN_SCALE_FACTORS=2
check_accessible_tree
kill "$wm_pid"
wait "$wm_pid" 2>/dev/null || true
wm_pid=

# The display goes away under the running program.
"$prefix/bin/vesmarin" 2>"$out/stderr-lost.log" &
app_pid=$!
wait_for_window Vesmarin >/dev/null
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
status=0
wait "$app_pid" || status=$?
app_pid=
reason=$(grep -v '^QStandardPaths:' "$out/stderr-lost.log" || true)
if [ "$status" -ne 1 ] || [ "$(grep -c . <<<"$reason")" -ne 1 ] ||
  [[ "$reason" != "vesmarin: lost the connection to the display:"* ]]; then
  cat "$out/stderr-lost.log" >&2
  fail "display gone: exit code $status"
fi
echo "ok: display gone: exit code 1, $reason"
