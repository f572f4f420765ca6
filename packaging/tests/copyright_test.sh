#!/usr/bin/env bash
# One copyright line everywhere: vesmarin-sort --version, both man pages, the
# AppStream metadata and the window's credit line as built, and
# debian/copyright, each naming the year and the authors the build sets
# (VESMARIN_COPYRIGHT_YEAR, VESMARIN_AUTHORS in CMakeLists.txt).
# Usage: copyright_test.sh SOURCE-DIR TOOL WINDOW MAN-PAGE... METAINFO YEAR AUTHORS
# (the window and the man pages may be "-" when they were not built).
set -euo pipefail
export LC_ALL=C
source_dir=$1 tool=$2 window=$3
shift 3
args=("$@")
authors=${args[-1]} year=${args[-2]} metainfo=${args[-3]}
pages=("${args[@]:0:${#args[@]}-3}")

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
expect_line() {
  local what=$1 line=$2 file=$3
  grep -qxF -- "$line" "$file" || fail "$what has no line '$line'"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" --version >"$work/version"
expect_line "vesmarin-sort --version" "Copyright (C) $year $authors." "$work/version"
for page in "${pages[@]}"; do
  [ "$page" = - ] && continue
  expect_line "$page" "Copyright \\(co $year $authors." "$page"
done
if [ "$metainfo" != - ]; then
  grep -qF -- "Copyright (C) $year $authors." "$metainfo" ||
    fail "$metainfo does not say Copyright (C) $year $authors."
fi
# The credit line's text is a UTF-16 literal in the program; the year is
# put in when it runs.
if [ "$window" != - ]; then
  strings -el "$window" | grep -qF -- " %1 $authors " ||
    fail "the window's credit line does not name $authors"
fi
expect_line debian/copyright "Copyright: $year $authors" "$source_dir/debian/copyright"

[ "$failed" -eq 0 ] && echo "Copyright (C) $year $authors: the same everywhere"
exit "$failed"
