# bash completion for velquora: the scripting commands, each option only
# where it is taken, and files (or - for standard input) after compare
# --batch and for group; a file whose name begins with - as ./NAME, or as it is after --.

# The option of `options` that the word $1 names, whole or cut short (as
# the program reads it), or nothing.
_velquora_option() {
  local word=${1%%=*} option found=
  [[ ${word} == --?* ]] || return
  for option in $2; do
    [[ ${option} == "${word}"* ]] || continue
    if [[ ${option} == "${word}" ]]; then
      echo "${option}"
      return
    fi
    [[ -n ${found} ]] && return
    found=${option}
  done
  echo "${found}"
}

_velquora() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command=${COMP_WORDS[1]} options=
  if ((COMP_CWORD == 1)); then
    if [[ ${cur} == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "${cur}")
    else
      mapfile -t COMPREPLY < <(compgen -W 'compare chart cycles day group' -- "${cur}")
    fi
    return
  fi
  case ${command} in
    compare) options='--batch --json --csv --header --help' ;;
    chart) options='--from --days --width --svg --html --help' ;;
    cycles) options='--from --days --json --csv --header --help' ;;
    day) options='--on --json --help' ;;
    group) options='--top --best --with --matrix --json --csv --header --help' ;;
    *) return ;;
  esac
  # An option's value: a date, a number or a name, nothing to offer; after
  # --with's name, its date.
  case $(_velquora_option "${prev}" "${options}") in
    --from | --days | --width | --on | --top | --best | --with) [[ ${prev} == *=* ]] || return ;;
  esac
  ((COMP_CWORD > 3)) &&
    [[ $(_velquora_option "${COMP_WORDS[COMP_CWORD - 2]}" "${options}") == --with ]] && return
  # The options given so far, each as the program reads it; after -- every
  # word is an operand, a name that begins with - too.
  local word seen=' ' ended=''
  for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
    if [[ ${word} == -- ]]; then
      ended=1
      break
    fi
    seen+="$(_velquora_option "${word}" "${options}") "
  done
  # After compare --batch every operand is a file, and so is each of group.
  local batch=''
  [[ ${command} == compare && ${seen} == *' --batch '* ]] && batch=1
  [[ ${command} == group ]] && batch=1
  if [[ -z ${ended} && ${cur} == -?* ]]; then
    # Each option where the command takes it: the CSV forms with the batch,
    # neither of two that exclude each other after the other.
    local option offered=
    for option in ${options}; do
      case ${command}:${option} in
        compare:--csv | compare:--header) [[ -n ${batch} ]] || continue ;;
        chart:--width) [[ ${seen} == *' --svg '* || ${seen} == *' --html '* ]] && continue ;;
        chart:--svg) [[ ${seen} == *' --width '* || ${seen} == *' --html '* ]] && continue ;;
        chart:--html) [[ ${seen} == *' --width '* || ${seen} == *' --svg '* ]] && continue ;;
        cycles:--json) [[ ${seen} == *' --csv '* || ${seen} == *' --header '* ]] && continue ;;
        cycles:--csv | cycles:--header) [[ ${seen} == *' --json '* ]] && continue ;;
        group:--top | group:--with) [[ ${seen} =~ \ --(best|matrix)\  ]] && continue ;;
        group:--best) [[ ${seen} =~ \ --(top|with|matrix)\  ]] && continue ;;
        group:--matrix) [[ ${seen} =~ \ --(top|best|with|json)\  ]] && continue ;;
        group:--json) [[ ${seen} == *' --matrix '* ]] && continue ;;
      esac
      offered+=" ${option}"
    done
    mapfile -t COMPREPLY < <(compgen -W "${offered}" -- "${cur}")
    [[ -n ${batch} ]] && _velquora_files
    return
  fi
  [[ -n ${batch} ]] || return
  [[ -z ${cur} || ${cur} == - ]] && COMPREPLY+=(-)
  _velquora_files
}

# The files whose names begin with the word being completed, each whole (a
# name may hold a line feed); before --, a name that begins with - as
# ./NAME, which is not read as an option.
_velquora_files() {
  compopt -o filenames 2>/dev/null
  local name names=()
  if [[ ${cur} == "~"* ]]; then
    mapfile -t names < <(compgen -f -- "${cur}")
  else
    local restore
    restore=$(shopt -p nullglob)
    shopt -s nullglob
    names=("${cur}"*)
    eval "${restore}"
  fi
  for name in "${names[@]}"; do
    [[ -z ${ended} && ${name} == -* ]] && name=./${name}
    COMPREPLY+=("${name}")
  done
}
complete -F _velquora velquora
