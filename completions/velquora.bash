# bash completion for velquora: the scripting commands, their options, and
# files (or - for standard input) after compare --batch; a file whose name
# begins with - as ./NAME, or as it is after --.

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
    chart) options='--from --days --width --svg --help' ;;
    cycles) options='--from --days --json --csv --help' ;;
    *) return ;;
  esac
  # An option's value: a date or a number, nothing to offer.
  case ${prev} in
    --from | --days | --width) return ;;
  esac
  # After --batch (or an abbreviation of it) every operand is a file;
  # after -- every word is one, a name that begins with - too.
  local word batch='' ended=''
  for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
    if [[ -n ${ended} ]]; then
      continue
    elif [[ ${word} == -- ]]; then
      ended=1
    elif [[ ${#word} -ge 3 && --batch == "${word}"* ]]; then
      batch=1
    fi
  done
  [[ ${command} == compare && -n ${batch} ]] || batch=
  if [[ -z ${ended} && ${cur} == -?* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${options}" -- "${cur}")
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
