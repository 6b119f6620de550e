#!/usr/bin/env bash
# The shell completions, as cmake --install puts them where each shell looks:
# bash offers the commands and their options, and files after --batch and
# for group;
# zsh and fish load their files without error.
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
check_offered "velquora c" "chart compare cycles"
check_offered "velquora g" "group"
check_offered "velquora compare --b" "--batch"
check_offered "velquora cycles --j" "--json"
check_offered "velquora compare --batch " "- more.csv pairs.tsv"
check_offered "velquora compare --batch p" "pairs.tsv"
check_offered "velquora chart --from " ""
check_offered "velquora group --m" "--matrix"
check_offered "velquora group --top 5 " "- more.csv pairs.tsv"
check_offered "velquora group --with " ""
check_offered "velquora group --with Ann " ""
check_offered "velquora group --with Ann 1/1/50 m" "more.csv"

if command -v zsh >/dev/null; then
  zsh -f -c "fpath=('${share}/zsh/vendor-completions' \$fpath); autoload -Uz +X _velquora" ||
    fail "zsh cannot load _velquora"
else
  fail "zsh is not installed"
fi
if command -v fish >/dev/null; then
  fish -n "${share}/fish/vendor_completions.d/velquora.fish" || fail "fish cannot read velquora.fish"
  got=$(fish --no-config -c "source '${share}/fish/vendor_completions.d/velquora.fish'; complete -C 'velquora c'" |
    cut -f1 | sort | paste -sd " ")
  [[ ${got} == "chart compare cycles" ]] || fail "fish: 'velquora c' offers '${got}'"
  got=$(fish --no-config -c "source '${share}/fish/vendor_completions.d/velquora.fish'; complete -C 'velquora group --ma'" |
    cut -f1 | paste -sd " ")
  [[ ${got} == "--matrix" ]] || fail "fish: 'velquora group --ma' offers '${got}'"
else
  fail "fish is not installed"
fi
finish
