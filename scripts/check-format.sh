#!/usr/bin/env bash
# Checks every C++ source of the repository against .clang-format and fails on the first file
# that differs (clang-format prints where). Fix with: clang-format -i FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror
echo "format: every source file matches .clang-format"
