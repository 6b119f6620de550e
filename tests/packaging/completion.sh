#!/usr/bin/env bash
# The shell completions, as cmake --install puts them where each shell looks:
# bash and fish offer the commands, each option only where the command takes
# it (compare's CSV forms after --batch, neither of two options that exclude
# each other after the other), and files after --batch and for group; zsh
# offers files too.
# Usage: completion.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
build=$1
root=${work}/root
install_into "${build}" "${root}" || { fail "cmake --install failed"; finish; }
share=${root}/usr/share

# What bash offers for the words of `line` (a trailing blank starts a new
# word), after loading the installed file as bash-completion does.
offered() {
  bash --norc --noprofile -c '
    source "$1" || exit 1
    read -ra COMP_WORDS <<<"$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$2 COMP_POINT=${#2}
    "$(complete -p velquora | sed -E "s/.*-F ([^ ]+).*/\1/")"
    for word in "${COMPREPLY[@]}"; do printf "%q\n" "${word}"; done | LC_ALL=C sort | paste -sd " "' bash "${share}/bash-completion/completions/velquora" "$1"
}
# In the folder `files`, or in `odd` (names that begin with - or hold a
# line feed) when a third argument says so.
check_offered() {
  local got
  got=$(cd "${work}/${3:-files}" && offered "$1")
  [[ ${got} == "$2" ]] || fail "bash: '$1' offers '${got}', expected '$2'"
}
mkdir "${work}/files" "${work}/odd"
touch "${work}/files/pairs.tsv" "${work}/files/more.csv"
touch "${work}/odd/-x.tsv" "${work}/odd/"$'two\nlines.tsv'
while IFS='|' read -r line expected; do
  check_offered "${line}" "${expected}"
done <<'LINES'
velquora c|chart compare cycles
velquora d|day
velquora g|group
velquora group --m|--matrix
velquora group --top 5 |- more.csv pairs.tsv
velquora group --with |
velquora group --with Ann |
velquora group --with Ann 1/1/50 m|more.csv
velquora group --matrix --j|
velquora group --best 3 --t|
velquora compare --b|--batch
velquora compare --c|
velquora compare --batch --c|--csv
velquora compare --ba --h|--header --help
velquora compare --json --batch x.tsv --|--batch --csv --header --help --json
velquora cycles --j|--json
velquora cycles --csv --j|
velquora cycles --json --|--days --from --help --json
velquora chart --svg --w|
velquora chart --width 100 --s|
velquora day --|--help --json --on
velquora compare --batch |- more.csv pairs.tsv
velquora compare --batch p|pairs.tsv
velquora compare --c p|
velquora chart --from |
velquora day --on |
LINES
check_offered "velquora compare --bat --json p" "pairs.tsv"
# Each name whole; one that begins with - as ./NAME before --, as it is after.
check_offered "velquora compare --batch " "$'two\\nlines.tsv' - ./-x.tsv" odd
check_offered "velquora compare --batch -" "- ./-x.tsv" odd
check_offered "velquora compare --batch -x" "./-x.tsv" odd
check_offered "velquora compare --batch --j" "--json" odd
check_offered "velquora compare --batch -- -" "- -x.tsv" odd
check_offered "velquora compare -- --batch " "" odd

# What an interactive zsh offers for `line` in the folder `odd`: Tab in a
# zsh on a pseudo-terminal whose compadd also writes down each match (as
# zsh quotes it for the line), then a key whose widget marks the end.
zsh_offered() {
  local out=${work}/zsh.out
  : >"${out}"
  (cd "${work}/odd" && zsh -f -c '
    zmodload zsh/zpty
    zpty z zsh -f -i
    zpty -w z "PROMPT= ; unsetopt zle_bracketed_paste; fpath=($1 \$fpath)"
    zpty -w z "autoload -Uz compinit; compinit -u -d $2.dump"
    zpty -w z "compadd() { local -a hits; builtin compadd -O hits \"\$@\";" \
      "print -rl -- \$hits >>$2; builtin compadd \"\$@\" }"
    zpty -w z "marked() { print -r -- END >>$2 }; zle -N marked; bindkey ^X marked"
    zpty -w -n z "$3"$'"'"'\t\C-x'"'"'
    for k in {1..300}; do grep -qx END $2 && break; sleep 0.1; done
    zpty -d z' zsh "${share}/zsh/vendor-completions" "${out}" "$1")
  grep -vx END "${out}" | LC_ALL=C sort -u | paste -sd " "
}
check_zsh_offered() {
  local got
  got=$(zsh_offered "$1")
  [[ ${got} == "$2" ]] || fail "zsh: '$1' offers '${got}', expected '$2'"
}
if command -v zsh >/dev/null; then
  zsh -f -c "fpath=('${share}/zsh/vendor-completions' \$fpath); autoload -Uz +X _velquora" ||
    fail "zsh cannot load _velquora"
  # Before --, a name that begins with - is not offered (it would be read as
  # an option); after --, it is.
  check_zsh_offered "velquora compare --batch " "- two\$'\\n'lines.tsv"
  check_zsh_offered "velquora compare --batch -- " "- -x.tsv two\$'\\n'lines.tsv"
  check_zsh_offered "velquora compare --batch -- -" "- -x.tsv"
else
  fail "zsh is not installed"
fi

# What fish offers for `line` in the folder `odd`, a line each (a name that
# holds a line feed takes two).
fish_offered() {
  (cd "${work}/odd" && fish --no-config -c "source '$1'; complete -C '$2'" | cut -f1 |
    LC_ALL=C sort | paste -sd " ")
}
if command -v fish >/dev/null; then
  fish=${share}/fish/vendor_completions.d/velquora.fish
  fish -n "${fish}" || fail "fish cannot read velquora.fish"
  # Each option where the command takes it; a name that begins with - waits
  # for --, which is offered; a name that holds a line feed is one offer, its
  # second line kept after a 't'.
  while IFS='|' read -r line expected; do
    got=$(fish_offered "${fish}" "${line}")
    [[ ${got} == "${expected}" ]] || fail "fish: '${line}' offers '${got}', expected '${expected}'"
  done <<'LINES'
velquora c|chart compare cycles
velquora compare --c|
velquora compare --batch --c|--csv
velquora chart --svg --w|
velquora day --o|--on
velquora group --ma|--matrix
velquora group --best 2 --t|
velquora compare --batch |- -- lines.tsv two
velquora compare --batch t|lines.tsv two
velquora compare --batch -- -|- -x.tsv
LINES
else
  fail "fish is not installed"
fi
finish
