#!/usr/bin/env bash
# The installed library as another program sees it: installs the build into
# a fresh prefix, checks the library's SONAME and that it exports the C
# interface only, each name under the symbol version that
# debian/libvesmarin1.symbols gives it; builds the consumer against that
# prefix twice, with pkg-config and with CMake's find_package(Vesmarin), and
# runs it; then builds a program that uses the 1.0 names: the header warns
# of them, naming their replacements, and they still link and work.
# Usage: installed_library_test.sh BUILD-DIR WORK-DIR
set -euo pipefail
build=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
library=$(find "$prefix" -name 'libvesmarin.so.1' | head -n 1)
[ -n "$library" ] || { echo "FAIL: no libvesmarin.so.1 installed" >&2; exit 1; }
libdir=$(dirname "$library")

soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libvesmarin.so.1 ] || { echo "FAIL: SONAME is '$soname'" >&2; exit 1; }
# Every defined dynamic symbol as NAME@VERSION, beside the symbols file's.
exported=$(objdump -T "$library" | awk '$4 != "*UND*" && NF >= 7 { print $NF "@" $(NF - 1) }' |
  sort)
listed=$(awk '/^ / { print $1 }' "$here/../../../debian/libvesmarin1.symbols" | sort)
if [ "$exported" != "$listed" ]; then
  diff <(printf '%s\n' "$listed") <(printf '%s\n' "$exported") | head -n 40 >&2 || true
  echo "FAIL: the library's symbols and versions are not those of debian/libvesmarin1.symbols" >&2
  exit 1
fi
for node in VESMARIN_1 VESMARIN_1.1; do
  grep -qx "vesmarin_.*@$node" <<<"$exported" ||
    { echo "FAIL: no function under symbol version $node" >&2; exit 1; }
done
echo "SONAME $soname; symbol versions: ok"

names=(IMG10.jpg img2.JPG A100A.gif A11.gif x9999999999 x10 a01.gif A1.gif)
expected="vesmarin custom key format 1, library 1.2.0
a01.gif
A1.gif
A11.gif
A100A.gif
img2.JPG
IMG10.jpg
x10
x9999999999"

check() {
  local how=$1 program=$2 output
  output=$(LD_LIBRARY_PATH=$libdir "$program" "${names[@]}")
  if [ "$output" != "$expected" ]; then
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$output") >&2 || true
    echo "FAIL: the consumer built with $how sorts wrongly" >&2
    exit 1
  fi
  echo "consumer built with $how: ok"
}

export PKG_CONFIG_PATH=$libdir/pkgconfig
pkg-config --atleast-version=1.1 vesmarin ||
  { echo "FAIL: pkg-config gives version $(pkg-config --modversion vesmarin)" >&2; exit 1; }
flags=$(pkg-config --cflags --libs vesmarin)
cflags=$(pkg-config --cflags vesmarin)
cc -std=c99 -Wall -Wextra -Werror -pedantic "$here/consumer/consumer.c" -o "$work/consumer-pc" $flags
check pkg-config "$work/consumer-pc"

cmake -S "$here/consumer" -B "$work/consumer-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/consumer-configure.log" || { cat "$work/consumer-configure.log" >&2; exit 1; }
cmake --build "$work/consumer-build" >"$work/consumer-build.log" ||
  { cat "$work/consumer-build.log" >&2; exit 1; }
check CMake "$work/consumer-build/consumer"

# A program needs the symbol versions of the names it calls: the consumer
# VESMARIN_1.1, a program with the 1.0 names VESMARIN_1 only.
needs() {
  objdump -T "$1" | awk -v name="$2" '$NF == name { gsub(/[()]/, "", $(NF - 1)); print $(NF - 1) }'
}
[ "$(needs "$work/consumer-pc" vesmarin_natural_order)" = VESMARIN_1.1 ] ||
  { echo "FAIL: the consumer does not call vesmarin_natural_order@VESMARIN_1.1" >&2; exit 1; }

# The 1.0 names warn, naming their replacements, in C and C++ and with each
# compiler there is (their messages in English); the warning can be turned
# off.
old=$here/consumer/one_zero_names.c
for compiler in cc c++ clang clang++; do
  command -v "$compiler" >/dev/null || continue
  language=c
  case $compiler in *++) language=c++ ;; esac
  if LC_ALL=C "$compiler" -x "$language" -Werror -c "$old" -o "$work/old.o" $cflags \
    2>"$work/warnings"; then
    echo "FAIL: $compiler does not warn of the 1.0 names" >&2
    exit 1
  fi
  for replacement in vesmarin_natural_order vesmarin_compare_natural; do
    grep -q "deprecated.*use $replacement" "$work/warnings" ||
      { cat "$work/warnings" >&2; echo "FAIL: $compiler does not name $replacement" >&2; exit 1; }
  done
  "$compiler" -x "$language" -Wall -Wextra -Werror -DVESMARIN_NO_DEPRECATED_WARNINGS -c "$old" \
    -o "$work/old.o" $cflags
done
echo "the 1.0 names are deprecated, naming their replacements: ok"

cc -std=c99 -Wall -Wextra -Werror -DVESMARIN_NO_DEPRECATED_WARNINGS "$old" -o "$work/one-zero" $flags
for name in vesmarin_custom_order vesmarin_compare_custom; do
  [ "$(needs "$work/one-zero" "$name")" = VESMARIN_1 ] ||
    { echo "FAIL: a program with the 1.0 names does not call $name@VESMARIN_1" >&2; exit 1; }
done
output=$(LD_LIBRARY_PATH=$libdir "$work/one-zero" A2.gif A10.gif a10.GIF A9.gif | tr '\n' ' ')
[ "$output" = "vesmarin custom key format 1 -1 0 1 " ] ||
  { echo "FAIL: the 1.0 names gave: $output" >&2; exit 1; }
echo "a program with the 1.0 names: ok"
