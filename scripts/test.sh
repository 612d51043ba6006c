#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the concurrency tests in a
# ThreadSanitizer build first, then the whole suite in the normal build.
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

bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j 2
