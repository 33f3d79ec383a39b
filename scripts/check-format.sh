#!/usr/bin/env bash
# Checks that every C++ file of the repository is formatted as .clang-format says:
#   scripts/check-format.sh         lists the files that are not, and fails
#   scripts/check-format.sh --fix   formats them in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format per file, on every core; each prints the name of a file that is not formatted.
# shellcheck disable=SC2016  # the inner script expands its own "$f"
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" sh -c \
  'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' check-format | sort)
if [ ${#bad[@]} -ne 0 ]; then
  printf 'check-format: %s is not formatted as .clang-format says\n' "${bad[@]}"
  echo "check-format: run scripts/check-format.sh --fix (clang-format $(clang-format --version | grep -o '[0-9][0-9.]*' | head -1))"
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
