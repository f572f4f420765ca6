#!/usr/bin/env bash
# The man page's pipeline: vesmarin-sort --print-key, the input position
# added, LC_ALL=C sort by key then position, the keys cut off, gives byte for
# byte the output of vesmarin-sort --stable, in both orders, on names with
# ties, TABs, bytes above 0x7F and long numbers.
# Usage: print_key_pipeline_test.sh VESMARIN-SORT
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%s\n' b10 A1.gif a2 a1.gif A01.gif B10 'IMG 0001.JPG' img_2.jpg IMG10.JPG \
  _a a Ärger Arger Zeta zeta A1.10 A1.9 'tab	inside' 'tab	inside2' 'TAB	inside' \
  x0 x 'x 00' 0 00 '' abc0 ABC ABC000 abc0x 'Å' 'å1' Résumé resume a1b2c3 A1B2C3 \
  $'\xff' $'\xfe\x01' a9 a10 A010 a0010.gif >"$work/names"
printf '%s\n' x99999999999 x2147483648 X2147483647 x00000000000000000000000000000001 \
  y123456789012345678901234567890 >>"$work/names"

pipeline() {
  LC_ALL=C.UTF-8 "$tool" --print-key "$@" "$work/names" |
    LC_ALL=C awk '{ printf "%012d\t%s\n", NR, $0 }' |
    LC_ALL=C sort -t "$(printf '\t')" -k2,2 -k1,1 |
    cut -f3-
}

failed=0
for options in "--any-length" "--order=collation --locale=sv" "--order=collation --locale=de"; do
  # shellcheck disable=SC2086
  pipeline $options >"$work/by-key"
  # shellcheck disable=SC2086
  LC_ALL=C.UTF-8 "$tool" --stable $options "$work/names" >"$work/stable"
  if cmp -s "$work/by-key" "$work/stable"; then
    echo "ok: $options"
  else
    diff "$work/stable" "$work/by-key" >&2 || true
    echo "FAIL: the pipeline differs from --stable $options" >&2
    failed=1
  fi
done
exit "$failed"
