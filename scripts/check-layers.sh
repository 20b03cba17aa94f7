#!/usr/bin/env bash
# Checks every #include of the program's folders against the layout table of
# README.md: a folder includes only from itself and the folders above it in
# the table; core and program folders use QtCore alone (a Qt header found
# only in another Qt module is refused); the program includes no window
# folder. Prints each offending line as FILE:LINE: what is wrong, and exits
# with 1 when there is one.
#   scripts/check-layers.sh [SOURCE_DIR]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

# The table rows: | `folder/` | layer | what |, in order; rows without a
# layer (tests, benchmarks, packaging) are not checked.
# shellcheck disable=SC2016 # the backticks are the table's own, not a command
mapfile -t rows < <(sed -n 's/^| `\([a-z]*\)\/` | \([a-z]*\) |.*/\1 \2/p' README.md)
[ ${#rows[@]} -gt 0 ] || { echo "README.md: no layout table rows found" >&2; exit 1; }

declare -A rank layer
i=0
for row in "${rows[@]}"; do
    folder="${row%% *}"
    rank[$folder]=$i
    layer[$folder]="${row#* }"
    i=$((i + 1))
done

# Where QtCore's headers are, to tell a QtCore header from another module's.
qtcore=""
for dir in /usr/include/x86_64-linux-gnu/qt6/QtCore /usr/include/qt6/QtCore /usr/include/*/qt6/QtCore; do
    [ -f "$dir/QString" ] && { qtcore="$dir"; break; }
done
[ -n "$qtcore" ] || { echo "QtCore headers not found; install qt6-base-dev" >&2; exit 1; }

failures=0
fail()
{
    echo "$1" >&2
    failures=$((failures + 1))
}

for folder in "${!rank[@]}"; do
    [ -d "$folder" ] || { fail "README.md: the layout table names $folder/, which does not exist"; continue; }
    own="${layer[$folder]}"
    while IFS= read -r hit; do
        file="${hit%%:*}"
        rest="${hit#*:}"
        line="${rest%%:*}"
        text="${rest#*:}"
        if [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([a-z]+)/ ]]; then
            target="${BASH_REMATCH[1]}"
            if [ -n "${rank[$target]+x}" ]; then
                if ((rank[$target] > rank[$folder])); then
                    fail "$file:$line: $folder/ ($own) includes $target/, which comes below it in README.md's layout table"
                elif [[ $own != window && ${layer[$target]} == window ]]; then
                    fail "$file:$line: $folder/ ($own) includes the window folder $target/"
                fi
            fi
        elif [[ $own != window && $text =~ \#[[:space:]]*include[[:space:]]*\<(Qt[A-Za-z]*/)?(Q[A-Za-z0-9_]*)\> ]]; then
            module="${BASH_REMATCH[1]}"
            header="${BASH_REMATCH[2]}"
            if [[ -n $module && $module != QtCore/ ]] || [ ! -f "$qtcore/$header" ]; then
                fail "$file:$line: $folder/ ($own) includes <$module$header>, which is not QtCore's"
            fi
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.cpp' "$folder" || true)
done

if ((failures > 0)); then
    echo "layers: $failures include(s) against README.md's layout table" >&2
    exit 1
fi
echo "layers: every include follows README.md's layout table"
