#!/usr/bin/env bash
# The shell completions, as cmake --install puts them where each shell looks:
# bash and fish offer the commands, each option only where the command takes
# it (compare's CSV forms after --batch, neither of two options that exclude
# each other after the other), and bash files after --batch; zsh loads its
# file without error.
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
    printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " "' bash "${share}/bash-completion/completions/velquora" "$1"
}
check_offered() {
  local got
  got=$(cd "${work}/files" && offered "$1")
  [[ ${got} == "$2" ]] || fail "bash: '$1' offers '${got}', expected '$2'"
}
mkdir "${work}/files"
touch "${work}/files/pairs.tsv" "${work}/files/more.csv"
while IFS='|' read -r line expected; do
  check_offered "${line}" "${expected}"
done <<'LINES'
velquora c|chart compare cycles
velquora d|day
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

if command -v zsh >/dev/null; then
  zsh -f -c "fpath=('${share}/zsh/vendor-completions' \$fpath); autoload -Uz +X _velquora" ||
    fail "zsh cannot load _velquora"
else
  fail "zsh is not installed"
fi
if command -v fish >/dev/null; then
  fish -n "${share}/fish/vendor_completions.d/velquora.fish" || fail "fish cannot read velquora.fish"
  fish_offered() {
    fish --no-config -c "source '${share}/fish/vendor_completions.d/velquora.fish'; complete -C '$1'" |
      cut -f1 | sort | paste -sd " "
  }
  while IFS='|' read -r line expected; do
    got=$(fish_offered "${line}")
    [[ ${got} == "${expected}" ]] || fail "fish: '${line}' offers '${got}', expected '${expected}'"
  done <<'LINES'
velquora c|chart compare cycles
velquora compare --c|
velquora compare --batch --c|--csv
velquora chart --svg --w|
velquora day --o|--on
LINES
else
  fail "fish is not installed"
fi
finish
