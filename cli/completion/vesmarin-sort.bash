# Bash completion for vesmarin-sort: its options, the values of --order,
# --check and --locale, and file names (also after -o and --output).
# Plain bash: bash-completion loads it, but it needs none of its helpers.

# The long options; those that take a value end in "=".
_vesmarin_sort_long=(--check --check= --output= --reverse --stable --unique --zero-terminated
  --order= --locale= --any-length --crlf --help --version)
_vesmarin_sort_short=(-c -C -o -r -s -u -z -h)

# The values of option $1 that start with $2.
_vesmarin_sort_values() {
  case $1 in
    --order) compgen -W 'natural collation' -- "$2" ;;
    --check) compgen -W 'quiet silent' -- "$2" ;;
    --locale)
      compgen -W "root $(locale -a 2>/dev/null | sed 's/[.@].*//' | sort -u)" -- "$2" ;;
    --output) compgen -f -- "$2" ;;
  esac
}

# The long option that $1 names, abbreviations included; nothing when it names
# none or more than one.
_vesmarin_sort_expand() {
  local option found=()
  for option in "${_vesmarin_sort_long[@]%=}"; do
    [[ $option == "$1" ]] && { echo "$option"; return; }
    [[ $option == "$1"* ]] && found+=("$option")
  done
  [[ ${#found[@]} -eq 1 ]] && echo "${found[0]}"
}

_vesmarin_sort() {
  local cword=$COMP_CWORD cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local option="" value="" prefix="" k
  COMPREPLY=()

  # After "--" every word is a file.
  for ((k = 1; k < cword; ++k)); do
    if [[ ${COMP_WORDS[k]} == -- ]]; then
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      compopt -o filenames 2>/dev/null
      return
    fi
  done

  # An option's value: "--order=" "nat" where "=" breaks words (bash's
  # default, the reply replacing what follows "="), "--order=nat" as one
  # word, or "--order nat" and "-o file" as two.
  if [[ $cur == = && $prev == --* ]]; then
    option=$prev
  elif [[ $prev == = && $cword -ge 2 && ${COMP_WORDS[cword - 2]} == --* ]]; then
    option=${COMP_WORDS[cword - 2]} value=$cur
  elif [[ $cur == --*=* ]]; then
    option=${cur%%=*} value=${cur#*=} prefix=${cur%%=*}=
  elif [[ $prev == -[!-]*o || $prev == -o ]]; then
    option=--output value=$cur
  elif [[ $prev == --* && $prev != *=* ]]; then
    option=$(_vesmarin_sort_expand "$prev") value=$cur
    # --check takes its value only after "=".
    case $option in --order | --locale | --output) ;; *) option="" ;; esac
  fi
  if [[ -n $option ]]; then
    option=$(_vesmarin_sort_expand "$option")
    mapfile -t COMPREPLY < <(_vesmarin_sort_values "$option" "$value")
    [[ $option == --output ]] && compopt -o filenames 2>/dev/null
    COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    return
  fi

  if [[ $cur == -* ]]; then
    if [[ $cur == --* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "${_vesmarin_sort_long[*]}" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "${_vesmarin_sort_short[*]} ${_vesmarin_sort_long[*]}" -- "$cur")
    fi
    # An option that takes a value is completed up to its "=", and the value
    # follows at once.
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  compopt -o filenames 2>/dev/null
}

complete -F _vesmarin_sort vesmarin-sort
