#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test, in three trees:
#   build-tsan  ThreadSanitizer: the engine's concurrency tests and every test that runs a
#               worker thread (imports, downloads, the installer, the store window, the drawer's
#               copy, the practice-mix export), GUI tests included;
#   build-asan  AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer: both test
#               executables whole, the tests on an X display and the fuzz corpora replays;
#   build       the normal build: the whole suite, the end-to-end scripts and the tools.
# Every sanitizer stops at its first report. The sanitizer trees are built at -O1 with line
# tables only: what the reports need, at a fraction of the compile time.
# Builds and tests run as many jobs as scripts/jobs.sh says the machine holds; ctest keeps
# the end-to-end scripts that drive windows (RUN_SERIAL) out of the parallel crowd. The
# minutes of every stage are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(bash scripts/jobs.sh)
echo "== test.sh: $jobs jobs ($(nproc) cores)"

started=$SECONDS
stage_name="" stage_started=$SECONDS stage_lines=()
stage() {
    if [ -n "$stage_name" ]; then
        stage_lines+=("$(LC_ALL=C printf '%6.1f min  %s' "$(echo "($SECONDS - $stage_started) / 60" | bc -l)" "$stage_name")")
    fi
    stage_name=$1 stage_started=$SECONDS
    echo "== test.sh: $1 ($(((SECONDS - started) / 60)) min in)"
}
report() {
    local status=$?
    stage "$([ "$status" -eq 0 ] && echo done || echo "stopped with status $status")"
    echo "== test.sh: minutes by stage ($jobs jobs)"
    printf '%s\n' "${stage_lines[@]}"
    LC_ALL=C printf '%6.1f min  total\n' "$(echo "($SECONDS - started) / 60" | bc -l)"
}
trap report EXIT

sanitizer_tree() {
    local dir=$1 option=$2
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
            "-D$option=ON" -DQUINTARA_BUILD_APP=OFF
    fi
}

stage "ThreadSanitizer build"
sanitizer_tree build-tsan QUINTARA_TSAN
cmake --build build-tsan -j "$jobs" --target quintara_engine_tests quintara_tests
stage "ThreadSanitizer tests"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
    -R "Concurrency|^(StereoImport|PieceDownloading|PieceDownloader|CatalogueFetcher|PackageInstaller|PieceDocuments|StoreWindow|ServerCommunication|Tutorial|Drawer|LibraryMenu|CurrentBookmarkList|PracticeMixExport|PracticeTools|PositionOverview|OverviewBuilder)\."
# The installer's window exists only on a display.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env QUINTARA_ON_SCREEN=1 \
    build-tsan/tests/quintara_tests --gtest_filter="QNTInstallerOnScreen.*"
unset TSAN_OPTIONS

stage "AddressSanitizer build"
sanitizer_tree build-asan QUINTARA_ASAN
cmake --build build-asan -j "$jobs" --target quintara_engine_tests quintara_tests quintara-fuzz-all
stage "AddressSanitizer tests"
# The end-to-end scripts drive the tools and the player, which only the normal build has.
ASAN_OPTIONS="halt_on_error=1 detect_leaks=1" \
    UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" \
    -E "^(install_tool|render_tool|demo_piece_.*|eroica_.*|user_journey|first_hour_.*)$"

stage "normal build"
bash scripts/build.sh build
stage "normal tests"
ctest --test-dir build --output-on-failure -j "$jobs"
