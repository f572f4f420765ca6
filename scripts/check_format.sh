#!/usr/bin/env bash
# Checks that every C and C++ file of the source tree is as Debian's
# clang-format 14 writes it with the project's .clang-format: prints each file
# that differs, then fails. The files are those git tracks, or, outside a git
# work tree (an unpacked source tree), those under the source folders.
# Usage: scripts/check_format.sh
# To format a file: clang-format-14 -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${VESMARIN_FORMAT_PACKAGES[@]}"

patterns=('*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx')
list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- "${patterns[@]}"
  else
    local names=() pattern
    for pattern in "${patterns[@]}"; do names+=(-o -name "$pattern"); done
    find . -path ./build -prune -o -type f \( "${names[@]:1}" \) -printf '%P\0'
  fi
}

differ=()
while IFS= read -r -d '' file; do
  clang-format-14 --dry-run -Werror "$file" >/dev/null 2>&1 || differ+=("$file")
done < <(list_files)

if [ ${#differ[@]} -gt 0 ]; then
  echo "Not formatted as clang-format-14 writes them (clang-format-14 -i FILE formats one):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "Every C and C++ file is formatted as clang-format-14 writes it."
