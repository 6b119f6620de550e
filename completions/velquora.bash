# bash completion for velquora: the scripting commands, each option only
# where it is taken, and files (or - for standard input) after compare
# --batch.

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
      mapfile -t COMPREPLY < <(compgen -W 'compare chart cycles day' -- "${cur}")
    fi
    return
  fi
  case ${command} in
    compare) options='--batch --json --csv --header --help' ;;
    chart) options='--from --days --width --svg --html --help' ;;
    cycles) options='--from --days --json --csv --header --help' ;;
    day) options='--on --json --help' ;;
    *) return ;;
  esac
  # An option's value: a date or a number, nothing to offer.
  case $(_velquora_option "${prev}" "${options}") in
    --from | --days | --width | --on) [[ ${prev} == *=* ]] || return ;;
  esac
  local word seen=' '
  for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
    [[ ${word} == -- ]] && break
    seen+="$(_velquora_option "${word}" "${options}") "
  done
  if [[ ${cur} == -?* ]]; then
    # Each option where the command takes it: the CSV forms with the batch,
    # neither of two that exclude each other after the other.
    local option offered=
    for option in ${options}; do
      case ${command}:${option} in
        compare:--csv | compare:--header) [[ ${seen} == *' --batch '* ]] || continue ;;
        chart:--width) [[ ${seen} == *' --svg '* || ${seen} == *' --html '* ]] && continue ;;
        chart:--svg) [[ ${seen} == *' --width '* || ${seen} == *' --html '* ]] && continue ;;
        chart:--html) [[ ${seen} == *' --width '* || ${seen} == *' --svg '* ]] && continue ;;
        cycles:--json) [[ ${seen} == *' --csv '* || ${seen} == *' --header '* ]] && continue ;;
        cycles:--csv | cycles:--header) [[ ${seen} == *' --json '* ]] && continue ;;
      esac
      offered+=" ${option}"
    done
    mapfile -t COMPREPLY < <(compgen -W "${offered}" -- "${cur}")
    return
  fi
  if [[ ${command} == compare && ${seen} == *' --batch '* ]]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "${cur}")
    [[ -z ${cur} || ${cur} == - ]] && COMPREPLY+=(-)
  fi
}
complete -F _velquora velquora
