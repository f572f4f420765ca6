#!/usr/bin/env bash
# Builds the seven Debian packages (vesmarin, vesmarin-sort, libvesmarin1,
# libvesmarin-dev, libsqlite3-mod-vesmarin, postgresql-15-vesmarin,
# python3-vesmarin) into build/packages from a copy of the source tree
# (build/package-source, so that the tree and its build folders stay as they
# are), runs lintian on them, then checks them
# on this machine: installs them with apt-get, sorts a few names with
# vesmarin-sort, runs the README's examples against them
# (packaging/tests/readme_examples.py), starts vesmarin under Xvfb until its
# window shows, ends it and purges the packages again.
# Usage: scripts/package.sh [--no-tests] [--no-check]
#   --no-tests  build without the tests (DEB_BUILD_OPTIONS=nocheck and the
#               nocheck build profile); by default the package build runs
#               them all, as a Debian build daemon does
#   --no-check  build and lint only: install nothing
# It makes no -dbgsym packages (noautodbgsym), so that build/packages holds
# only the ones to install.
# VESMARIN_BUILD_JOBS caps the build's parallel jobs (default: every core).
# Installing needs root, or sudo. Exits non-zero on any failure, lintian's
# errors and warnings and the compiler's warnings included.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

check=1 tests=1
for option in "$@"; do
  case "$option" in
    --no-check) check=0 ;;
    --no-tests) tests=0 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "Unknown option $option" >&2; exit 2 ;;
  esac
done

ensure_packages "${VESMARIN_PACKAGE_PACKAGES[@]}"
options="noautodbgsym parallel=${VESMARIN_BUILD_JOBS:-$(nproc)}" profiles=()
if [ "$tests" -eq 1 ]; then
  # What the tests need besides, as Build-Depends' <!nocheck> entries say.
  ensure_packages "${VESMARIN_TEST_PACKAGES[@]}"
else
  options="nocheck $options" profiles=(-Pnocheck)
fi

version=$(dpkg-parsechangelog -S Version)
out=$PWD/build/packages
work=$PWD/build/package-source
source_dir=$work/vesmarin-$version
rm -rf "$work" "$out"
mkdir -p "$source_dir" "$out"

# The files git knows of, as they stand in the working tree (outside a git
# checkout, everything but build/ and .git).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null --files-from=- -cf - | tar -xf - -C "$source_dir"
else
  tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$source_dir"
fi

echo "Building the packages of Vesmarin $version$([ "$tests" -eq 1 ] && echo ", tests included")" \
  "(log: build/packages/build.log)"
if ! (cd "$source_dir" && DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -us -uc -b "${profiles[@]}") \
  >"$out/build.log" 2>&1; then
  tail -n 60 "$out/build.log" >&2
  echo "FAIL: the package build failed" >&2
  exit 1
fi
# The package build is the one optimised build (-O3) CI makes; its warnings,
# not errors for a user, fail here.
if [ "$tests" -eq 1 ]; then
  grep -E '^[0-9]+% tests passed|^Total Test time' "$out/build.log" || true
fi
if grep -q -E ':[0-9]+:[0-9]+: warning:' "$out/build.log"; then
  grep -E -B12 ':[0-9]+:[0-9]+: warning:' "$out/build.log" | grep -v '^\[' >&2
  echo "FAIL: the package build gave compiler warnings" >&2
  exit 1
fi
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
rm -rf "$work"
ls -l "$out"/*.deb

changes=$(echo "$out"/*.changes)
echo "lintian $(basename "$changes"):"
lintian --fail-on error,warning --display-info "$changes"
echo "lintian: no errors or warnings"

[ "$check" -eq 1 ] || exit 0
exec bash scripts/package_check.sh "$out" "$version"
