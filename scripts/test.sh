#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the concurrency tests in a
# ThreadSanitizer build first, the fuzz corpora in an AddressSanitizer and
# UndefinedBehaviorSanitizer build next, then the whole suite in the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

if [ ! -f build-tsan/build.ninja ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTARA_TSAN=ON -DQUINTARA_BUILD_APP=OFF
fi
# The concurrency tests belong to the engine, which needs none of JUCE's GUI modules.
cmake --build build-tsan -j 2 --target quintara_engine_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j 2 -R Concurrency

# The fuzz targets replay their saved corpora under AddressSanitizer and
# UndefinedBehaviorSanitizer: a small build of the readers and the targets only.
if [ ! -f build-asan-fuzz/build.ninja ]; then
    cmake -S . -B build-asan-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTARA_ASAN=ON \
        -DQUINTARA_FUZZ_REPLAY=ON -DQUINTARA_BUILD_APP=OFF -DQUINTARA_BUILD_TESTS=OFF
fi
cmake --build build-asan-fuzz -j 2 --target quintara-fuzz-all
ASAN_OPTIONS="halt_on_error=1 detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    ctest --test-dir build-asan-fuzz --output-on-failure -j 2 -R fuzz_replay

bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j 2
