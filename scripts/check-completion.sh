#!/usr/bin/env bash
# Checks the bash completion of qentra-lang: scripts/check-completion.sh FILE,
# FILE being the completion script to test (the installed copy).
set -uo pipefail
completion="$1"
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch en.dll DE.DLL de.txt fr.po fr.pot it.xlf it.xliff notes.md picture.png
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

expect 'qentra-lang ' '--help --version dump merge stats'
expect 'qentra-lang m' 'merge'
expect 'qentra-lang --version ' ''
expect 'qentra-lang dump ' 'DE.DLL de.txt en.dll fr.po fr.pot it.xlf it.xliff sub'
expect 'qentra-lang stats en.dll ' 'DE.DLL de.txt en.dll fr.po fr.pot it.xlf it.xliff sub'
expect 'qentra-lang dump -' '-- --help'
expect 'qentra-lang merge en.dll --' '-- --auto-fill --help --lang-id --lang-name'
expect 'qentra-lang merge en.dll -o ' 'DE.DLL de.txt en.dll fr.po it.xlf it.xliff sub'
expect 'qentra-lang merge en.dll --lang-name ' ''
expect 'qentra-lang merge --lang-id 1031 en.dll de.txt -o de.dll --auto' '--auto-fill'
expect 'qentra-lang merge -- -' ''
expect 'qentra-lang stats -o ' ''

if ((failures > 0)); then
    echo "bash completion: $failures case(s) failed" >&2
    exit 1
fi
echo "bash completion: all cases pass"
