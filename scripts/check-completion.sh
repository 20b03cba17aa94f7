#!/usr/bin/env bash
# Checks the bash completion of qentra-lang:
#   scripts/check-completion.sh COMPLETION PROGRAM
# COMPLETION is the completion script to test (the installed copy), PROGRAM
# the qentra-lang it belongs to: the commands and options it offers must be
# the ones the program's usage lines name, so a command added to the program
# and not to the completion fails here.
set -uo pipefail
completion="$1"
program="$(realpath "$2")"
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"

# The completion asks the program for its forms, as it does when installed.
PATH="$(dirname "$program"):$PATH"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# A file of each form the help lists (the first also in upper case), and two
# that are none: what a file argument offers is every form's file and the
# folder.
mapfile -t extensions < <("$program" --help | sed -n 's/^  \(\.[a-z0-9]*\(, \.[a-z0-9]*\)*\)  .*/\1/p' | tr -d ' ' | tr ',' '\n')
[ ${#extensions[@]} -gt 1 ] || { echo "no forms listed by $program --help" >&2; exit 1; }
form_files=(UPPER"${extensions[0]^^}")
for ext in "${extensions[@]}"; do
    form_files+=("form$ext")
done
touch "${form_files[@]}" notes.md picture.png
mkdir sub

# Prints, sorted and on one line, what completing LINE (up to its end) offers.
offers()
{
    COMP_LINE="$1"
    COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _qentra_lang qentra-lang "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}

failures=0
expect()
{
    local line="$1" want="$2" got
    got="$(offers "$line")"
    if [[ "$got" != "$want" ]]; then
        echo "completion of '$line': expected '$want', got '$got'" >&2
        failures=$((failures + 1))
    fi
}

# The usage lines: "usage: qentra-lang WORD ..." and "       qentra-lang WORD ...".
mapfile -t usage < <("$program" --help | sed -n '1,/^$/s/^\(usage:\)\{0,1\} *qentra-lang //p')
[ ${#usage[@]} -gt 0 ] || { echo "no usage lines from $program --help" >&2; exit 1; }
sorted() { printf '%s\n' "$@" | sed '/^$/d' | sort -u | tr '\n' ' ' | sed 's/ $//'; }
first_words=()
for line in "${usage[@]}"; do
    first_words+=("${line%% *}")
done
expect 'qentra-lang ' "$(sorted "${first_words[@]}")"
for line in "${usage[@]}"; do
    command="${line%% *}"
    [[ $command == -* ]] && continue
    rest="${line#"$command"}"
    mapfile -t options < <(grep -o -- ' \[\{0,1\}-[-a-z]*' <<<"$rest" | tr -d ' [')
    expect "qentra-lang $command x -" "$(sorted "${options[@]}" --help --)"
done
expect 'qentra-lang m' 'merge'
expect 'qentra-lang --version ' ''
files="$(sorted "${form_files[@]}" sub)"
expect 'qentra-lang dump ' "$files"
expect 'qentra-lang stats en.dll ' "$files"
expect 'qentra-lang merge en.dll --' '-- --auto-fill --help --lang-id --lang-name --no-fuzzy-matching'
expect 'qentra-lang merge en.dll -o ' "$files"
expect 'qentra-lang merge en.dll --lang-name ' ''
expect 'qentra-lang merge --lang-id 1031 en.dll de.txt -o de.dll --auto' '--auto-fill'
expect 'qentra-lang merge -- -' ''
expect 'qentra-lang check en.dll de.txt --json ' "$files"
expect 'qentra-lang check en.dll --checks escapes,p' 'escapes,placeholders escapes,punctuation'
expect 'qentra-lang merge en.dll --checks ' ''
# The names of the checks, as the help lists them below "The checks:".
mapfile -t check_names < <("$program" --help | sed -n '/The checks:/,/--checks/p' | sed -n 's/^        \([a-z-]\{1,\}\)  .*/\1/p')
[ ${#check_names[@]} -gt 0 ] || { echo "no check names in $program --help" >&2; exit 1; }
expect 'qentra-lang check en.dll --checks ' "$(sorted "${check_names[@]}")"
expect 'qentra-lang stats -o ' ''

if ((failures > 0)); then
    echo "bash completion: $failures case(s) failed" >&2
    exit 1
fi
echo "bash completion: all cases pass"
