#!/usr/bin/env bash
# Fails when a tracked C++ file is not as clang-format writes it (style in .clang-format), naming each
# place that differs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror
echo "== clang-format: $(git ls-files '*.cpp' '*.hpp' | wc -l) files as formatted"
