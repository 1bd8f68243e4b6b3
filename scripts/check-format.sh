#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says (clang-format 14,
# Debian 12's); prints the files that are not and fails. `--fix` lays them out instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
[[ "${1:-}" == "--fix" ]] && mode=(-i)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.cpp' '*.h'
else
  find src tests bench -name '*.cpp' -print0 -o -name '*.h' -print0
fi | xargs -0 -r -P "$(nproc)" -n 40 clang-format "${mode[@]}"
