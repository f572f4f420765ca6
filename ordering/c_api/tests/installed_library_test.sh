#!/usr/bin/env bash
# The installed library as another program sees it: installs the build into
# a fresh prefix, checks the library's SONAME and that it exports the C
# interface only, then builds the consumer against that prefix twice, with
# pkg-config and with CMake's find_package(Vesmarin), and runs it.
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
others=$(nm -D --defined-only "$library" | awk '{ print $3 }' | grep -v -e '^vesmarin_' -e '^VESMARIN_1$' || true)
if [ -n "$others" ]; then
  printf '%s\n' "$others" | head -n 20 >&2
  echo "FAIL: the library exports more than the C interface" >&2
  exit 1
fi

names=(IMG10.jpg img2.JPG A100A.gif A11.gif x9999999999 x10 a01.gif A1.gif)
expected="vesmarin custom key format 1, library 1.0.0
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

flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs vesmarin)
cc -std=c99 -Wall -Wextra -Werror -pedantic "$here/consumer/consumer.c" -o "$work/consumer-pc" $flags
check pkg-config "$work/consumer-pc"

cmake -S "$here/consumer" -B "$work/consumer-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/consumer-configure.log" || { cat "$work/consumer-configure.log" >&2; exit 1; }
cmake --build "$work/consumer-build" >"$work/consumer-build.log" ||
  { cat "$work/consumer-build.log" >&2; exit 1; }
check CMake "$work/consumer-build/consumer"
