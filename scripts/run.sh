#!/usr/bin/env bash
# Sets up the machine, builds the player and starts it. Without arguments the player is
# also handed the demo piece the build made; it installs and opens it only on a first
# start, when both libraries are empty.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
player=build/Quintara_artefacts/RelWithDebInfo/Quintara
if [ "$#" -eq 0 ] && [ -f build/demo/package-path.txt ]; then
    demo=$(cat build/demo/package-path.txt)
    if [ -f "$demo" ]; then
        exec "$player" "--demo-piece=$demo"
    fi
fi
exec "$player" "$@"
