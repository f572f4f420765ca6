#!/usr/bin/env bash
# Checks the built Debian packages on this machine: what each holds, that
# vesmarin-sort needs no Qt, then installs them all with apt-get, runs
# vesmarin-sort --version and sorts a few names, runs the README's examples
# (packaging/tests/readme_examples.py --installed), starts vesmarin under Xvfb
# until its window shows, ends it by SIGTERM (exit status 0) and purges the
# packages, also when a check fails. Run by scripts/package.sh.
# Usage: scripts/package_check.sh PACKAGE-DIR VERSION
set -euo pipefail
dir=$1 version=$2
vesmarin_deb=$dir/vesmarin_${version}_$(dpkg --print-architecture).deb
sort_deb=$dir/vesmarin-sort_${version}_$(dpkg --print-architecture).deb
lib_deb=$dir/libvesmarin1_${version}_$(dpkg --print-architecture).deb
dev_deb=$dir/libvesmarin-dev_${version}_$(dpkg --print-architecture).deb
sqlite_deb=$dir/libsqlite3-mod-vesmarin_${version}_$(dpkg --print-architecture).deb
pg_deb=$dir/postgresql-15-vesmarin_${version}_$(dpkg --print-architecture).deb
python_deb=$dir/python3-vesmarin_${version}_$(dpkg --print-architecture).deb
packages=(vesmarin vesmarin-sort libvesmarin1 libvesmarin-dev libsqlite3-mod-vesmarin
  postgresql-15-vesmarin python3-vesmarin)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo DEBIAN_FRONTEND=noninteractive "$@"
  else
    fail "installing the packages needs root or sudo"
  fi
}

# What each package holds, beside its copyright file and changelog.
contents() {
  dpkg-deb --fsys-tarfile "$1" | tar -t | sed 's|^\./|/|' | grep -v '/$' |
    grep -v '^/usr/share/doc/' | sort
}
expect_contents() {
  local deb=$1 listed
  shift
  listed=$(contents "$deb")
  for pattern in "$@"; do
    grep -qx -- "$pattern" <<<"$listed" || fail "$(basename "$deb") has no $pattern"
  done
  if [ "$(wc -l <<<"$listed")" -ne $# ]; then
    printf '%s\n' "$listed" >&2
    fail "$(basename "$deb") holds other files than the $# expected"
  fi
}
icons=/usr/share/icons/hicolor
expect_contents "$vesmarin_deb" /usr/bin/vesmarin /usr/share/man/man1/vesmarin.1.gz \
  '/usr/share/applications/.*\.vesmarin\.desktop' '/usr/share/metainfo/.*\.vesmarin\.metainfo\.xml' \
  "$icons/scalable/apps/.*\.vesmarin\.svg" \
  "$icons/16x16/apps/.*\.png" "$icons/22x22/apps/.*\.png" "$icons/24x24/apps/.*\.png" \
  "$icons/32x32/apps/.*\.png" "$icons/48x48/apps/.*\.png" "$icons/64x64/apps/.*\.png" \
  "$icons/128x128/apps/.*\.png" "$icons/256x256/apps/.*\.png"
multiarch=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expect_contents "$sort_deb" /usr/bin/vesmarin-sort /usr/share/man/man1/vesmarin-sort.1.gz \
  /usr/share/bash-completion/completions/vesmarin-sort "$multiarch/vesmarin/vesmarin-collation.so"
expect_contents "$lib_deb" "$multiarch/libvesmarin.so.1" "$multiarch/libvesmarin.so.1.2.0"
expect_contents "$dev_deb" /usr/include/vesmarin/vesmarin.h "$multiarch/libvesmarin.so" \
  "$multiarch/pkgconfig/vesmarin.pc" "$multiarch/cmake/Vesmarin/VesmarinConfig.cmake" \
  "$multiarch/cmake/Vesmarin/VesmarinConfigVersion.cmake" \
  "$multiarch/cmake/Vesmarin/VesmarinTargets.cmake" \
  "$multiarch/cmake/Vesmarin/VesmarinTargets-release.cmake"
expect_contents "$sqlite_deb" "$multiarch/sqlite3/vesmarin.so"
expect_contents "$pg_deb" /usr/lib/postgresql/15/lib/vesmarin.so \
  /usr/share/postgresql/15/extension/vesmarin.control \
  /usr/share/postgresql/15/extension/vesmarin--1.0.sql \
  /usr/share/postgresql/15/extension/vesmarin--1.0--1.1.sql
python_dir=/usr/lib/python3/dist-packages/vesmarin
expect_contents "$python_deb" "$python_dir/_vesmarin\.cpython-.*\.so" "$python_dir/__init__.py" \
  "$python_dir/__init__.pyi" "$python_dir/_dependencies.py" "$python_dir/_vesmarin.pyi" "$python_dir/dask.py" \
  "$python_dir/dask.pyi" "$python_dir/sort_folder.py" "$python_dir/py.typed"
depends=$(dpkg-deb -f "$sort_deb" Depends)
if grep -qi 'qt' <<<"$depends"; then
  fail "vesmarin-sort depends on Qt: $depends"
fi
echo "vesmarin-sort depends on: $depends"
# The window's layout is measured on Liberation Sans (its Arial).
window_depends=$(dpkg-deb -f "$vesmarin_deb" Depends)
grep -qE '(^|, )fonts-liberation2( |,|$)' <<<"$window_depends" ||
  fail "vesmarin does not depend on fonts-liberation2: $window_depends"

workdir=$(mktemp -d)
xvfb_pid= app_pid= installed=0
cleanup() {
  local status=$?
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  if [ "$installed" -eq 1 ]; then
    as_root apt-get purge -y -q "${packages[@]}" >"$workdir/purge.log" 2>&1 ||
      { cat "$workdir/purge.log" >&2; status=1; }
    for program in /usr/bin/vesmarin /usr/bin/vesmarin-sort "$multiarch/libvesmarin.so.1"; do
      [ ! -e "$program" ] || { echo "FAIL: $program is still there after the purge" >&2; status=1; }
    done
    [ "$status" -eq 0 ] && echo "purged ${packages[*]}"
  fi
  rm -rf "$workdir"
  exit "$status"
}
trap cleanup EXIT

installed=1
as_root apt-get install -y -q "$vesmarin_deb" "$sort_deb" "$lib_deb" "$dev_deb" "$sqlite_deb" \
  "$pg_deb" "$python_deb" >"$workdir/install.log" 2>&1 ||
  { cat "$workdir/install.log" >&2; fail "apt-get install of the packages failed"; }
echo "installed ${packages[*]} $version"

# The library: a C program built with pkg-config against the installed
# package sorts by the library's keys.
cc -std=c99 -Wall -Werror ordering/c_api/tests/consumer/consumer.c -o "$workdir/consumer" \
  $(pkg-config --cflags --libs vesmarin)
consumed=$("$workdir/consumer" A10.gif a2.gif | tr '\n' ' ')
[ "$consumed" = "vesmarin custom key format 1, library 1.2.0 a2.gif A10.gif " ] ||
  fail "the consumer of libvesmarin-dev gave $consumed"
echo "libvesmarin-dev: a consumer built with pkg-config sorts a2.gif A10.gif"

# The SQLite extension, loaded by the sqlite3 shell from where it is installed.
ordered=$(sqlite3 -batch :memory: ".load $multiarch/sqlite3/vesmarin" \
  "SELECT group_concat(column1, ' ') FROM (SELECT column1 FROM (VALUES ('A10.gif'), ('a2.gif'),
     ('A1.gif')) ORDER BY column1 COLLATE vesmarin_natural)")
[ "$ordered" = "A1.gif a2.gif A10.gif" ] || fail "libsqlite3-mod-vesmarin ordered $ordered"
echo "libsqlite3-mod-vesmarin: $ordered"

# The Python module as installed, run by Debian's python3 from another folder.
ordered=$(cd "$workdir" && /usr/bin/python3 -c \
  'import vesmarin; print(" ".join(vesmarin.sorted(["A10.gif", "a2.gif", "A1.gif"])))')
[ "$ordered" = "A1.gif a2.gif A10.gif" ] || fail "python3-vesmarin ordered $ordered"
echo "python3-vesmarin: $ordered"

# The PostgreSQL extension as installed, on a server of its own.
ordered=$(bash postgresql/tests/with_server.sh /usr/lib/postgresql/15/lib "$multiarch" \
  psql -X -q -A -t -c "CREATE EXTENSION vesmarin" -c "SELECT string_agg(n, ' ' ORDER BY
    vesmarin_key(n)) FROM (VALUES ('A10.gif'), ('a2.gif'), ('A1.gif')) AS v(n)")
[ "$ordered" = "A1.gif a2.gif A10.gif" ] || fail "postgresql-15-vesmarin ordered $ordered"
echo "postgresql-15-vesmarin: $ordered"

# The tool: its version, and names in the natural order, the first number by
# its value and letter case ignored.
/usr/bin/vesmarin-sort --version >"$workdir/version"
grep -q "^vesmarin-sort (Vesmarin) $version\$" "$workdir/version" &&
  grep -q '^License MIT' "$workdir/version" ||
  { cat "$workdir/version" >&2; fail "vesmarin-sort --version does not name $version and the licence"; }
sorted=$(printf 'A100A.gif\nA10.gif\nA2.gif\na1.gif\nA11.gif\n' | /usr/bin/vesmarin-sort | tr '\n' ' ')
[ "$sorted" = "a1.gif A2.gif A10.gif A11.gif A100A.gif " ] ||
  fail "vesmarin-sort gave $sorted"
echo "vesmarin-sort: $sorted"
# The collation order through the module, found where the tool looks for it
# (lib/<multiarch>/vesmarin beside bin/); the tool itself links no ICU.
sorted=$(printf 'b\nA10.gif\n\303\204\n' | /usr/bin/vesmarin-sort --order=collation --locale=en_US |
  tr '\n' ' ')
[ "$sorted" = "Ä A10.gif b " ] || fail "vesmarin-sort --order=collation gave $sorted"
! ldd /usr/bin/vesmarin-sort | grep -q libicu || fail "vesmarin-sort links ICU"
echo "vesmarin-sort --order=collation, through $multiarch/vesmarin/vesmarin-collation.so: $sorted"

# The README's examples, as written, against the installed packages.
/usr/bin/python3 packaging/tests/readme_examples.py README.md --installed >"$workdir/readme.log" 2>&1 ||
  { cat "$workdir/readme.log" >&2; fail "the README's examples do not run as written"; }
tail -n 1 "$workdir/readme.log"

# The window, on a display of its own.
exec 3> >(cat >"$workdir/display")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$workdir/display" ] && break
  sleep 0.1
done
[ -s "$workdir/display" ] || { cat "$workdir/xvfb.log" >&2; fail "Xvfb did not start"; }
mkdir -m 700 "$workdir/runtime"
DISPLAY=:$(head -n1 "$workdir/display") XDG_RUNTIME_DIR=$workdir/runtime QT_QPA_PLATFORM=xcb \
  /usr/bin/vesmarin >"$workdir/vesmarin.log" 2>&1 &
app_pid=$!
shown=0
for _ in $(seq 300); do
  if DISPLAY=:$(head -n1 "$workdir/display") xwininfo -name Vesmarin 2>/dev/null |
    grep -q IsViewable; then
    shown=1
    break
  fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
[ "$shown" -eq 1 ] || { cat "$workdir/vesmarin.log" >&2; fail "vesmarin showed no window titled Vesmarin"; }
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || { cat "$workdir/vesmarin.log" >&2; fail "vesmarin ended with status $status on SIGTERM"; }
echo "vesmarin showed its window and ended with status 0 on SIGTERM"
