# bash completion for velquora: the scripting commands, their options, and
# files (or - for standard input) after compare --batch.

_velquora() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command=${COMP_WORDS[1]} options=
  if ((COMP_CWORD == 1)); then
    if [[ ${cur} == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "${cur}")
    else
      mapfile -t COMPREPLY < <(compgen -W 'compare chart cycles' -- "${cur}")
    fi
    return
  fi
  case ${command} in
    compare) options='--batch --json --csv --header --help' ;;
    chart) options='--from --days --width --svg --html --help' ;;
    cycles) options='--from --days --json --csv --help' ;;
    *) return ;;
  esac
  # An option's value: a date or a number, nothing to offer.
  case ${prev} in
    --from | --days | --width) return ;;
  esac
  if [[ ${cur} == -?* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${options}" -- "${cur}")
    return
  fi
  local word
  for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
    if [[ ${command} == compare && ${word} == --batch ]]; then
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "${cur}")
      [[ -z ${cur} || ${cur} == - ]] && COMPREPLY+=(-)
      return
    fi
  done
}
complete -F _velquora velquora
