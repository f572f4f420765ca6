#!/usr/bin/env bash
# debian/control's Build-Depends against the lists of scripts/packages.sh:
# without a build profile they are the build packages, with <!nocheck> what
# the tests need besides. Where the two differ on purpose is listed below;
# any other difference fails, naming the package and the side it is missing on.
# Usage: build_depends_test.sh SOURCE-DIR
set -euo pipefail
source_dir=$1
source "$source_dir/scripts/packages.sh"

# In the build packages, not in Build-Depends: the compiler and make come
# with build-essential, which Build-Depends never name.
not_build_depends=(g++ make)
# In the test packages, not in Build-Depends: the package build makes no
# benchmarks, and leaves out the wheel test (VESMARIN_TEST_WHEEL=OFF).
not_test_depends=(libbenchmark-dev python3-build python3-venv python3-wheel python3-setuptools)
# In Build-Depends, not in the lists: how the Debian build runs (dh_python3
# fills in python3-vesmarin's Depends).
debian_only=(debhelper-compat dh-sequence-python3)

# The names in the Build-Depends field, one a line, each followed by
# " nocheck" when it holds only for the tests.
build_depends() {
  awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
       on && /^[^ \t]/ { on = 0 }
       on { print }' "$source_dir/debian/control" |
    tr ',' '\n' | sed 's/^[[:space:]]*//; s/[[:space:]]*$//' | grep -v '^$' |
    while read -r name rest; do
      case "$rest" in
        *'<!nocheck>'*) echo "$name nocheck" ;;
        *'<'*) echo "$name $rest" ;;
        *) echo "$name" ;;
      esac
    done
}

# Lines of $1 less the words of the rest, sorted and unique.
without() {
  local list=$1
  shift
  printf '%s\n' $list | grep -vxF -f <(printf '%s\n' "$@" '') | sort -u
}

fields=$(build_depends)
control_build=$(awk 'NF == 1' <<<"$fields" | sort -u)
control_test=$(awk '$2 == "nocheck" { print $1 }' <<<"$fields" | sort -u)
other=$(awk 'NF > 1 && $2 != "nocheck"' <<<"$fields")

expected_build=$(without "${VESMARIN_BUILD_PACKAGES[*]} ${debian_only[*]}" "${not_build_depends[@]}")
expected_test=$(without "${VESMARIN_TEST_PACKAGES[*]}" "${VESMARIN_BUILD_PACKAGES[@]}" \
  "${not_test_depends[@]}")

failed=0
report() {
  local what=$1 expected=$2 actual=$3 missing extra
  missing=$(comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | grep -v '^$' || true)
  extra=$(comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | grep -v '^$' || true)
  [ -z "$missing" ] || { echo "FAIL: $what: not in debian/control:" $missing; failed=1; }
  [ -z "$extra" ] || { echo "FAIL: $what: only in debian/control:" $extra; failed=1; }
}
report "build packages (VESMARIN_BUILD_PACKAGES)" "$expected_build" "$control_build"
report "test packages (VESMARIN_TEST_PACKAGES, <!nocheck>)" "$expected_test" "$control_test"
[ -z "$other" ] || { echo "FAIL: build profiles other than <!nocheck>: $other"; failed=1; }

[ "$failed" -eq 0 ] && echo "Build-Depends agree with scripts/packages.sh"
exit "$failed"
