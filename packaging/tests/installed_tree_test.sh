#!/usr/bin/env bash
# The installed tree as a desktop and a package see it: installs the build
# into a fresh prefix and checks that it holds exactly the files it should,
# that the AppStream metadata (appstreamcli validate --no-net), the desktop
# file (desktop-file-validate) and both man pages (mandoc -Tlint) pass their
# validators without a message, that the desktop file and the metadata name
# the application id, and that each hicolor PNG is as large as its folder says.
# Usage: installed_tree_test.sh BUILD-DIR WORK-DIR APP-ID APPSTREAMCLI
#        DESKTOP-FILE-VALIDATE MANDOC LIBDIR
# LIBDIR is the build's library folder under the prefix: lib, or the
# multiarch lib/x86_64-linux-gnu of a Debian package build.
set -euo pipefail
# The validators' messages in English, whatever the shell's locale.
export LC_ALL=C.UTF-8
unset LANGUAGE
build=$1 work=$2 id=$3 appstreamcli=$4 desktop_file_validate=$5 mandoc=$6 libdir=usr/$7
sizes=(16 22 24 32 48 64 128 256)

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

rm -rf "$work"
mkdir -p "$work"
root=$work/root
cmake --install "$build" --prefix "$root/usr" >"$work/install.log"

# Exactly these files, nothing missing and nothing more: the programs and
# their desktop files, the shared library of the C interface with its
# header, pkg-config file and CMake package, the SQLite extension and the
# PostgreSQL extension (under the server's major version, shown as MAJOR),
# the Python package (its extension's ABI tag shown as ABI), vesmarin-sort's
# collation module in a folder of its own (the exported
# targets' file is named after the build type, shown as CONFIG).
{
  printf '%s\n' usr/include/vesmarin/vesmarin.h "$libdir"/libvesmarin.so "$libdir"/libvesmarin.so.1 \
    "$libdir"/libvesmarin.so.1.2.0 "$libdir"/pkgconfig/vesmarin.pc "$libdir"/sqlite3/vesmarin.so \
    "$libdir"/cmake/Vesmarin/VesmarinConfig.cmake "$libdir"/cmake/Vesmarin/VesmarinConfigVersion.cmake \
    "$libdir"/cmake/Vesmarin/VesmarinTargets.cmake "$libdir"/cmake/Vesmarin/VesmarinTargets-CONFIG.cmake \
    usr/lib/postgresql/MAJOR/lib/vesmarin.so usr/share/postgresql/MAJOR/extension/vesmarin.control \
    usr/share/postgresql/MAJOR/extension/vesmarin--1.0.sql \
    usr/share/postgresql/MAJOR/extension/vesmarin--1.0--1.1.sql "$libdir"/vesmarin/vesmarin-collation.so
  for file in _vesmarin.ABI.so __init__.py __init__.pyi _dependencies.py _vesmarin.pyi dask.py \
    dask.pyi sort_folder.py py.typed; do
    echo "usr/lib/python3/dist-packages/vesmarin/$file"
  done
  printf '%s\n' usr/bin/vesmarin usr/bin/vesmarin-sort \
    usr/share/applications/"$id".desktop usr/share/metainfo/"$id".metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/"$id".svg \
    usr/share/man/man1/vesmarin.1 usr/share/man/man1/vesmarin-sort.1 \
    usr/share/bash-completion/completions/vesmarin-sort
  for size in "${sizes[@]}"; do
    echo "usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  done
} | sort >"$work/expected-files"
(cd "$root" && find . -type f -o -type l | sed -e 's|^\./||' \
  -e 's|/VesmarinTargets-[a-z]*\.cmake$|/VesmarinTargets-CONFIG.cmake|' \
  -e 's|/_vesmarin\.[^/]*\.so$|/_vesmarin.ABI.so|' \
  -e 's|/postgresql/[0-9]*/|/postgresql/MAJOR/|' | sort) >"$work/installed-files"
diff -u "$work/expected-files" "$work/installed-files" >&2 ||
  fail "the installed files differ from the list above (- expected, + installed)"

# vesmarin-sort finds its collation module where it is installed, by its own
# path: the collation order sorts (Ä first, at the letter A), and the tool
# links no ICU library.
tool=$root/usr/bin/vesmarin-sort
if [ -x "$tool" ]; then
  sorted=$(printf 'b\nA10.gif\n\303\204\n' | "$tool" --order=collation --locale=en_US 2>&1 | tr '\n' ' ')
  [ "$sorted" = "Ä A10.gif b " ] || fail "the installed vesmarin-sort --order=collation gave: $sorted"
  ! ldd "$tool" | grep -q libicu || fail "the installed vesmarin-sort links ICU: $(ldd "$tool" | grep libicu)"
fi

# The pkg-config file names its prefix plainly (prefix=/usr in a package),
# so that pkg-config can leave out the system's own folders.
pc=$root/$libdir/pkgconfig/vesmarin.pc
if [ -f "$pc" ]; then
  grep -qx "prefix=$root/usr" "$pc" || fail "$pc does not say prefix=$root/usr"
  flags=$(PKG_CONFIG_PATH=$root/$libdir/pkgconfig pkg-config --cflags --libs vesmarin | xargs)
  [ "$flags" = "-I$root/usr/include -L$root/$libdir -lvesmarin" ] ||
    fail "pkg-config --cflags --libs vesmarin gives $flags"
fi

# A validator passes when it ends with status 0 and says nothing but
# appstreamcli's verdict, whose mark before it ("✔", or "?" where the output
# cannot show it) is not part of the match.
check_quiet() {
  local what=$1 output status=0
  shift
  output=$("$@" 2>&1) || status=$?
  output=$(grep -v -E '^[^[:alnum:][:space:]]* *Validation was successful\.?$' <<<"$output" || true)
  if [ "$status" -ne 0 ] || [ -n "$output" ]; then
    printf '%s\n' "$output" >&2
    fail "$what (status $status)"
  fi
}
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
desktop=$root/usr/share/applications/$id.desktop
if [ -f "$metainfo" ]; then
  check_quiet "appstreamcli validate $metainfo" "$appstreamcli" validate --no-net --pedantic \
    --no-color "$metainfo"
  check_quiet "appstreamcli validate-tree $root" "$appstreamcli" validate-tree --no-net \
    --pedantic --no-color "$root"
  grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $id.desktop"
fi
if [ -f "$desktop" ]; then
  check_quiet "desktop-file-validate $desktop" "$desktop_file_validate" "$desktop"
  grep -qx "Icon=$id" "$desktop" || fail "the desktop file's icon is not $id"
  grep -q '^Keywords=.' "$desktop" || fail "the desktop file has no keywords"
fi
for page in vesmarin vesmarin-sort; do
  file=$root/usr/share/man/man1/$page.1
  [ -f "$file" ] && check_quiet "mandoc -Tlint $file" "$mandoc" -Tlint -Wall "$file"
done

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in "${sizes[@]}"; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || continue
  read -r signature <<<"$(od -An -tx1 -N8 "$png" | tr -d ' ')"
  read -r w0 w1 w2 w3 h0 h1 h2 h3 <<<"$(od -An -tu1 -j16 -N8 "$png")"
  width=$((w0 << 24 | w1 << 16 | w2 << 8 | w3)) height=$((h0 << 24 | h1 << 16 | h2 << 8 | h3))
  if [ "$signature" != 89504e470d0a1a0a ] || [ "$width" -ne "$size" ] || [ "$height" -ne "$size" ]; then
    fail "$png is not a ${size}x${size} PNG (${width}x${height})"
  fi
done

[ "$failed" -eq 0 ] && echo "the installed tree of $id passes"
exit "$failed"
