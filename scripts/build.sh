#!/usr/bin/env bash
# Configures and builds one build folder: build.sh FOLDER [extra CMake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1
shift
if [ ! -f "$folder/build.ninja" ]; then
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$folder" -j "$(bash scripts/jobs.sh)"
