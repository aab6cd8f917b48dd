#!/usr/bin/env bash
# Builds everything and runs every test. With --sanitize, in an AddressSanitizer and
# UndefinedBehaviorSanitizer build of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

dir=build/test
flags=(-DCMAKE_BUILD_TYPE=Debug "-DSERVO_WERROR=${SERVO_WERROR:-OFF}")
if [ "${1:-}" = "--sanitize" ]; then
    dir=build/sanitize
    flags+=(-DSERVO_SANITIZE=ON)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}"
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
# The start-up placement can only be seen under a real window manager.
[ "${1:-}" = "--sanitize" ] || bash tools/check-placement.sh "$dir"
