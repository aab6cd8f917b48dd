#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, runs each over every input of its corpus in
# tests/fuzz/corpus/<target>/, then fuzzes it from that corpus for the given number of seconds (default 60).
# What a run finds goes to a temporary folder, never into the tree. An input that makes a target fail is
# kept in build/fuzz/artifacts/: add it to the target's corpus as a regression case (see
# tests/fuzz/corpus/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
seconds=${1:-60}
dir=build/fuzz
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSERVO_FUZZ=ON "-DSERVO_WERROR=${SERVO_WERROR:-OFF}"
cmake --build "$dir"

found=$(mktemp -d)
trap 'rm -rf "$found"' EXIT
artifacts=$dir/artifacts
mkdir -p "$artifacts"

for target in "$dir"/tests/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=tests/fuzz/corpus/$name
    options=(-rss_limit_mb=2048 "-artifact_prefix=$artifacts/$name-")
    [ -d "$corpus" ] || { echo "$name has no corpus in $corpus" >&2; exit 1; }

    # Each input once, by name, so that every seed and regression case is checked however short the run.
    log=$dir/$name-corpus.log
    if ! "$target" "${options[@]}" "$corpus"/* >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "$name fails on $(grep '^Running: ' "$log" | tail -n 1 | cut -d' ' -f2-)" >&2
        exit 1
    fi
    echo "== $name: $(grep -c '^Executed ' "$log") corpus inputs pass"

    echo "== $name for ${seconds}s"
    mkdir "$found/$name"
    options+=(-max_total_time="$seconds" -print_final_stats=1)
    if ! "$target" "${options[@]}" "$found/$name" "$corpus" 2>&1 | tail -n 5; then
        echo "$name failed: add the input from $artifacts/ to $corpus/ as regression-<what>" >&2
        exit 1
    fi
done
