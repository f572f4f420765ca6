#!/usr/bin/env bash
# The bash completion of vesmarin-sort on a table of command lines, each given
# as bash cuts it into words ("=" being a word of its own, as by default), in a
# folder holding a few files. Usage: completion_test.sh COMPLETION_FILE
set -u
export LC_ALL=C
# shellcheck source-path=SCRIPTDIR source=../completion/vesmarin-sort.bash
source "$1"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch names.txt notes.md other
mkdir sub

failures=0
# check EXPECTED WORD...: the replies for the last WORD, sorted and joined by
# spaces, are EXPECTED.
check() {
  local expected=$1 got
  shift
  COMP_WORDS=(vesmarin-sort "$@")
  COMP_CWORD=$#
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  _vesmarin_sort
  got=$( ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ')
  if [[ $got != "$expected" ]]; then
    printf 'vesmarin-sort %s<TAB>\n  expected: %s\n  got:      %s\n' "$*" "$expected" "$got"
    failures=$((failures + 1))
  fi
}

# Options, up to the "=" of one that takes a value.
check "--order=" --or
check "--check --check=" --chec
check "--reverse" --rev
check "--locale=" --loc
check "-z" -z
# Values after "=" as a word of its own, within one word, and as the next word
# after a whole or shortened option.
check "collation natural" --order =
check "natural" --order = n
check "--order=collation" --order=c
check "collation natural" --ord ""
check "quiet silent" --check =
check "root" --locale = ro
# File names: as arguments, after -o (also at the end of a cluster) and
# --output, and only file names after "--".
check "names.txt notes.md other sub" ""
check "names.txt notes.md" -o n
check "names.txt notes.md" -zo n
check "names.txt notes.md" --output = n
check "--output=names.txt --output=notes.md" --output=n
check "names.txt notes.md" -r -- n
check "" -- --he

registered=$(complete -p vesmarin-sort)
if [[ $registered != "complete -F _vesmarin_sort vesmarin-sort" ]]; then
  echo "registered as: $registered"
  failures=$((failures + 1))
fi
[[ $failures -eq 0 ]]
