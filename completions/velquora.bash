# bash completion for velquora: the scripting commands, their options, and
# files (or - for standard input) after compare --batch and for group.

_velquora() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command=${COMP_WORDS[1]} options=
  if ((COMP_CWORD == 1)); then
    if [[ ${cur} == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "${cur}")
    else
      mapfile -t COMPREPLY < <(compgen -W 'compare chart cycles group' -- "${cur}")
    fi
    return
  fi
  case ${command} in
    compare) options='--batch --json --csv --header --help' ;;
    chart) options='--from --days --width --svg --help' ;;
    cycles) options='--from --days --json --csv --help' ;;
    group) options='--top --best --with --matrix --json --csv --header --help' ;;
    *) return ;;
  esac
  # An option's value: a date, a number or a name, nothing to offer; after
  # --with's name, its date.
  case ${prev} in
    --from | --days | --width | --top | --best | --with) return ;;
  esac
  ((COMP_CWORD > 3)) && [[ ${COMP_WORDS[COMP_CWORD - 2]} == --with ]] && return
  if [[ ${cur} == -?* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${options}" -- "${cur}")
    return
  fi
  local word reads_files=
  [[ ${command} == group ]] && reads_files=1
  for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
    [[ ${command} == compare && ${word} == --batch ]] && reads_files=1
  done
  if [[ -n ${reads_files} ]]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "${cur}")
    [[ -z ${cur} || ${cur} == - ]] && COMPREPLY+=(-)
  fi
}
complete -F _velquora velquora
