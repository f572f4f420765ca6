#!/usr/bin/env bash
# The module as Python's own tools build it, from a copy of the source in a
# temporary folder: pip install --no-build-isolation . into a virtual
# environment made with python3 -m venv --system-site-packages (so that
# Debian's setuptools, pandas and Dask are seen, and nothing is fetched),
# and python3 -m build --no-isolation, whose source distribution and wheel
# built from it go into another. In each the module is imported from the
# environment, not from elsewhere, and passes the module's tests (the first
# also the Dask tests and those of missing modules). Removed at the end,
# also on failure.
# Usage: wheel_test.sh SOURCE-DIR PYTHON VESMARIN-SORT
set -euo pipefail
source_dir=$1 python=$2 tool=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# A step's output only when it fails.
quietly() {
  local log=$1
  shift
  "$@" >"$work/$log" 2>&1 || { tail -n 40 "$work/$log" >&2; fail "$* failed"; }
}

mkdir "$work/source"
(cd "$source_dir" && cp -r CMakeLists.txt LICENSE README.md setup.py pyproject.toml MANIFEST.in \
  cmake ordering python "$work/source/")

# Imports vesmarin in the environment $1 from its own site-packages, then
# runs the module's tests named after it with that Python.
check_environment() {
  local venv=$1 where
  shift
  where=$(cd "$work" && "$venv/bin/python" -c 'import vesmarin; print(vesmarin.__file__)')
  case "$where" in
    "$venv"/lib/python3*/site-packages/vesmarin/__init__.py) ;;
    *) fail "vesmarin imported from $where, not from $venv" ;;
  esac
  (cd "$source_dir/python/tests" && VESMARIN_SORT=$tool PYTHONDONTWRITEBYTECODE=1 \
    "$venv/bin/python" -m unittest "$@" >"$work/tests.log" 2>&1) ||
    { tail -n 40 "$work/tests.log" >&2; fail "the module's tests failed in $venv"; }
  echo "$venv: vesmarin from its site-packages passes $*"
}

quietly venv.log "$python" -m venv --system-site-packages "$work/pip-venv"
quietly pip.log "$work/pip-venv/bin/python" -m pip install --no-index --no-build-isolation \
  "$work/source"
check_environment "$work/pip-venv" module_test dask_test missing_modules_test

quietly build.log "$python" -m build --no-isolation --outdir "$work/dist" "$work/source"
ls "$work/dist"/vesmarin-*.tar.gz >/dev/null || fail "python3 -m build made no source distribution"
wheel=$(ls "$work/dist"/vesmarin-*-cp3*-linux_*.whl) || fail "python3 -m build made no wheel"
quietly venv.log "$python" -m venv --system-site-packages "$work/build-venv"
quietly install.log "$work/build-venv/bin/python" -m pip install --no-index "$wheel"
check_environment "$work/build-venv" module_test
echo "$(basename "$wheel"): built, installed and tested"
