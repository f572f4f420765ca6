#!/usr/bin/env bash
# The bash completion of vesmarin-sort on a table of command lines, each given
# as bash cuts it into words ("=" being a word of its own, as by default), in a
# folder holding a few files; and every option that the tool's --help shows.
# Usage: completion_test.sh COMPLETION_FILE TOOL
set -u
export LC_ALL=C
tool=$2
# The build writes the completion from ../completion/vesmarin-sort.bash.in.
# shellcheck source=/dev/null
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
check "collation custom default natural" --order =
check "natural" --order = n
check "--order=collation --order=custom" --order=c
check "--order=default" --order=d
check "collation custom default natural" --ord ""
check "diagnose-first quiet silent" --check =
check "--check=diagnose-first" --check=d
check "root" --locale = ro
# File names: as arguments, after -o (also at the end of a cluster) and
# --output, and only file names after "--".
check "names.txt notes.md other sub" ""
check "names.txt notes.md" -o n
check "names.txt notes.md" -zo n
check "names.txt notes.md" --output = n
check "--output=names.txt --output=notes.md" --output=n
check "names.txt notes.md" --files0-from = n
check "names.txt notes.md" -r -- n
check "" -- --he

# Every option of --help completes from its whole spelling, a long one that
# takes a value up to its "=".
help=$("$tool" --help) || failures=$((failures + 1))
while read -r option; do
  COMP_WORDS=(vesmarin-sort "$option")
  COMP_CWORD=1
  _vesmarin_sort
  if ! printf '%s\n' "${COMPREPLY[@]}" | grep -qxE -- "$option=?"; then
    printf 'vesmarin-sort %s<TAB> (from --help)\n  got: %s\n' "$option" "${COMPREPLY[*]}"
    failures=$((failures + 1))
  fi
done < <(grep -oE -- '(^  -[A-Za-z]|--[a-z][a-z0-9-]*)' <<<"$help" | sed 's/^ *//' | sort -u)

registered=$(complete -p vesmarin-sort)
if [[ $registered != "complete -F _vesmarin_sort vesmarin-sort" ]]; then
  echo "registered as: $registered"
  failures=$((failures + 1))
fi
[[ $failures -eq 0 ]]
