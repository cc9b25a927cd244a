#!/usr/bin/env bash
# Checks that each program of a sanitizer build shows its runtime the project's sanitizer options. The runtime
# finds them in the program's dynamic symbol table, where the linker puts those the runtime asks for; a program
# without them runs with the runtime's defaults (no suppressions, no initialisation-order checks, undefined
# behaviour reported and ignored).
#   check-options.sh NM OPTION[,OPTION...] PROGRAM...
set -uo pipefail
nm="$1"
IFS=, read -ra options <<<"$2"
shift 2
if (($# == 0)); then
    echo "FAIL no program to check"
    exit 1
fi

failed=0
for program in "$@"; do
    if ! exported="$("$nm" --dynamic --defined-only "$program" 2>&1)"; then
        echo "FAIL $program: $exported"
        failed=1
        continue
    fi
    missing=()
    for option in "${options[@]}"; do
        grep -Eq "[[:space:]]T[[:space:]]+${option}\$" <<<"$exported" || missing+=("$option")
    done
    if ((${#missing[@]})); then
        echo "FAIL $program does not export: ${missing[*]}"
        failed=1
    else
        echo "ok   $program"
    fi
done
exit "$failed"
