# Debian packages the project needs, and a function that installs the missing
# ones. Sourced by the scripts beside it.

# To build the programs (rsvg-convert draws the desktop's icons; the SQLite
# extension builds on libsqlite3-dev, the PostgreSQL one with PGXS, which
# runs make, the Python module with pybind11 for Debian's python3; the keys
# are sorted by IPS4o's headers), as
# debian/control's Build-Depends also say.
VESMARIN_BUILD_PACKAGES=(g++ make cmake ninja-build pkg-config libicu-dev libips4o-dev qt6-base-dev
  qt6-base-dev-tools librsvg2-bin libsqlite3-dev postgresql-server-dev-15 python3-dev
  pybind11-dev)
# To build and start the window program (its layout's Arial is Liberation Sans).
VESMARIN_RUN_PACKAGES=("${VESMARIN_BUILD_PACKAGES[@]}" fonts-liberation2)
# Additionally, to build and run every test (the end-to-end test runs under Xvfb,
# bare and under the openbox window manager, clicks and types with xdotool and
# reads what screen readers see over AT-SPI: a session bus, the accessibility
# bus and Python's AT-SPI client; mandoc checks the man pages, appstreamcli
# and desktop-file-validate the desktop metadata; locales makes the tests'
# en_US.UTF-8 (ensure_test_locale) and a Latin-1 locale for a tool test; the
# SQLite extension is tried in the sqlite3 shell and Python's sqlite3 module,
# the PostgreSQL one on a server of its own; the Python module's tests use
# pandas and sort on a Dask cluster of their own, its workers also on hosts
# of their own, network namespaces made by iproute2's ip; its wheel is built by
# setuptools through python3 -m build and through pip in a virtual
# environment, python3-venv).
VESMARIN_TEST_PACKAGES=("${VESMARIN_RUN_PACKAGES[@]}" libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils openbox xdotool dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
  mandoc locales appstream desktop-file-utils sqlite3 python3 postgresql-15 python3-pandas
  python3-dask python3-distributed python3-build python3-venv python3-wheel
  python3-setuptools iproute2)
# To build the Debian packages and check them (scripts/package.sh): the build
# packages, build-essential (which dpkg-checkbuilddeps requires), debhelper
# and dh-python (whose dh-sequence-python3 builds the Python package), lintian,
# the sqlite3 shell that loads the installed SQLite extension, Python's
# pandas, Dask and distributed for the README's Python examples, and Xvfb and
# the X tools to see the window. The package build runs the tests too, with
# VESMARIN_TEST_PACKAGES installed (Build-Depends' <!nocheck> entries).
VESMARIN_PACKAGE_PACKAGES=("${VESMARIN_BUILD_PACKAGES[@]}" build-essential dpkg-dev debhelper
  dh-python lintian sqlite3 python3-pandas python3-dask python3-distributed xvfb xauth x11-utils)
# To compare vesmarin-sort with other sorting tools (bench/peers/compare.sh):
# the tool and the name generator, GNU time for peak memory, the en_US.UTF-8
# locale, uutils' sort (rust-coreutils), Python natsort and gnuplot for the
# plot; coreutils (sort, timeout, tac, md5sum) and util-linux (taskset) are
# part of every Debian system. The Python benchmarks (bench/python/) run the
# module beside natsort and sort on a Dask cluster.
VESMARIN_BENCH_PACKAGES=("${VESMARIN_RUN_PACKAGES[@]}" libbenchmark-dev locales time
  rust-coreutils python3-natsort gnuplot-nox coreutils util-linux python3-pandas python3-dask
  python3-distributed)
# To cross-build the ordering library, vesmarin-sort and their tests for
# Windows with MinGW-w64 (POSIX threads, for std::thread) and run the tests
# under Wine (scripts/test.sh windows); googletest is GoogleTest's source,
# built for the target.
VESMARIN_WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine64)
# To build the ordering library on WebAssembly, the npm package and the web
# page (js/) with Debian's emscripten, and to test them under Node.js and in
# headless Chromium (the page's Arial is Liberation Sans) against
# vesmarin-sort of the native build (the build packages, and
# libbenchmark-dev for the name generator in bench/). Node.js and npm are
# Debian's where none is installed (emscripten brings Debian's nodejs; a
# machine may have another Node.js, whose npm comes with it).
VESMARIN_WASM_PACKAGES=("${VESMARIN_BUILD_PACKAGES[@]}" libbenchmark-dev emscripten chromium
  fonts-liberation2 locales)
ensure_wasm_packages() {
  local packages=("${VESMARIN_WASM_PACKAGES[@]}")
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
  ensure_packages "${packages[@]}"
}
# To check the C and C++ files' format (scripts/check_format.sh): Debian's
# clang-format 14, and git, which lists the tracked files.
VESMARIN_FORMAT_PACKAGES=(clang-format-14 git)
# Additionally, for the fuzz targets.
VESMARIN_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Installs those of the named packages that are not installed yet: with
# apt-get as root, through sudo otherwise; without either it prints the
# command to run and fails.
ensure_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local apt=(apt-get -y -q --no-install-recommends install "${missing[@]}")
  echo "Installing missing Debian packages: ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -q update && DEBIAN_FRONTEND=noninteractive "${apt[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get -q update && sudo DEBIAN_FRONTEND=noninteractive "${apt[@]}"
  else
    echo "Please run as root: apt-get update && ${apt[*]}" >&2
    return 1
  fi
}

# Generates en_US.UTF-8, the locale the tests run in, when glibc lacks it
# (the locales package installs no locale of its own).
ensure_test_locale() {
  locale -a 2>/dev/null | grep -qix 'en_US\.utf-\?8' && return 0
  local define=(localedef -i en_US -f UTF-8 en_US.UTF-8)
  echo "Generating the locale en_US.UTF-8" >&2
  if [ "$(id -u)" -eq 0 ]; then
    "${define[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "${define[@]}"
  else
    echo "Please run as root: ${define[*]}" >&2
    return 1
  fi
}
