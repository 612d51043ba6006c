#!/usr/bin/env bash
# Prints how many compile or test jobs this machine runs at once: one per core, but no
# more than one per 1.5 GiB of memory (a JUCE module or a sanitizer link takes about
# that much), and at least one. QUINTARA_JOBS overrides it.
set -euo pipefail
if [ -n "${QUINTARA_JOBS:-}" ]; then
    [[ $QUINTARA_JOBS =~ ^[1-9][0-9]*$ ]] || { echo "jobs.sh: QUINTARA_JOBS must be a positive number" >&2; exit 1; }
    echo "$QUINTARA_JOBS"
    exit 0
fi
cores=$(nproc)
memory_kib=$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)
by_memory=$((memory_kib * 2 / (3 * 1024 * 1024)))
jobs=$((cores < by_memory ? cores : by_memory))
echo $((jobs < 1 ? 1 : jobs))
