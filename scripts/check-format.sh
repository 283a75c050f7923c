#!/usr/bin/env bash
# Fails, naming the files, when a source file differs from the committed style (.clang-format).
# With --fix it formats them instead (the build's target "format" runs that).
#
#     scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh clang-format
# The sources git tracks, and new ones it does not ignore.
mapfile -t files < <(git ls-files --cached --others --exclude-standard 'src/*.cpp' 'src/*.h' 'tests/*.cpp' \
    'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
differing=()
for file in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        differing+=("$file")
    fi
done
if [ ${#differing[@]} -gt 0 ]; then
    echo "FEIL: ${#differing[@]} filer følger ikke .clang-format:" >&2
    printf '  %s\n' "${differing[@]}" >&2
    echo "Rett dem med: scripts/check-format.sh --fix" >&2
    exit 1
fi
echo "Alle ${#files[@]} kildefiler følger .clang-format."
