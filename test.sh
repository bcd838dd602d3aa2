#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash tools/setup/install-packages.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON
cmake --build build/test
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The secret store tests talk to a real Secret Service on a private session bus.
status=0
bash tools/testing/with-session-services.sh ctest --test-dir build/test --output-on-failure -j "$(nproc)" || status=$?
# The extraction library builds and is tested on its own, in its own folder.
cmake -S extraction -B build/zembra -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEMBRA_SANITIZE=ON
cmake --build build/zembra
ctest --test-dir build/zembra --output-on-failure -j "$(nproc)" || status=$?
# The decoders of untrusted input are fuzzed briefly on every run.
bash tools/fuzz/run.sh || status=$?
exit "$status"
