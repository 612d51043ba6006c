#!/usr/bin/env bash
# Runs one fuzz campaign:  fuzz.sh TARGET SECONDS [libFuzzer options...]
#
# TARGET is metadata, settings, bars, picture, audio, archive, bookmark, store, bookmarklist,
# stereoprobe or login (tests/fuzz). The first run configures build-fuzz (clang, libFuzzer,
# ASan and UBSan) and builds the target there, never in the normal build. The saved corpus
# tests/fuzz/corpus/TARGET seeds the campaign; new inputs go to build-fuzz/corpus/TARGET
# and crashes to build-fuzz/crashes/TARGET/.
# A crash is fixed, minimised (-minimize_crash=1 -runs=10000 CRASH) and saved in
# tests/fuzz/corpus/TARGET, which the normal build's tests replay (fuzz_replay_TARGET).
# A campaign's inputs join the saved corpus minimised: the binary with -merge=1 into a fresh
# folder that holds a copy of the saved corpus, from build-fuzz/corpus/TARGET.
# SECONDS 0 replays the saved corpus once under the sanitizers instead.
#
# Everything runs at the lowest priority (nice 19): campaigns share the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
seconds=$2
shift 2

case "$target" in
    metadata|settings|bars|picture|audio|archive|bookmark|store|bookmarklist|stereoprobe|login) ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac

bash scripts/setup.sh
folder=build-fuzz
if [ ! -f "$folder/build.ninja" ]; then
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DQUINTARA_FUZZ=ON -DQUINTARA_BUILD_APP=OFF -DQUINTARA_BUILD_TESTS=OFF
fi
nice -n 19 cmake --build "$folder" -j "$(bash scripts/jobs.sh)" --target "quintara-fuzz-$target"

binary="$folder/tests/fuzz/quintara-fuzz-$target"
seeds="tests/fuzz/corpus/$target"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Every target's dictionary holds the hostile text sequences; the XML readers', the archive
# reader's, the bookmark list's (a folder of bookmark documents), the recording probe's and
# the login file's add their own tokens.
dictionary="$folder/$target.dict"
cat tests/fuzz/dict/hostile-text.dict > "$dictionary"
case "$target" in
    metadata|settings|bars|bookmark|store) cat tests/fuzz/dict/xml.dict >> "$dictionary" ;;
    archive) cat tests/fuzz/dict/archive.dict >> "$dictionary" ;;
    bookmarklist) cat tests/fuzz/dict/xml.dict tests/fuzz/dict/list.dict >> "$dictionary" ;;
    stereoprobe) cat tests/fuzz/dict/recording.dict >> "$dictionary" ;;
    login) cat tests/fuzz/dict/login.dict >> "$dictionary" ;;
esac

mkdir -p "$folder/corpus/$target" "$folder/crashes/$target"
if [ "$seconds" = 0 ]; then
    exec nice -n 19 "$binary" -runs=0 -artifact_prefix="$folder/crashes/$target/" "$@" "$seeds"
fi

exec nice -n 19 "$binary" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 -dict="$dictionary" \
    -artifact_prefix="$folder/crashes/$target/" "$@" "$folder/corpus/$target" "$seeds"
