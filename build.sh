#!/usr/bin/env bash
# Set up a Debian machine, build, and run.
#   ./build.sh        install what is missing, build, run the game on the sample disc: in a window when there is a
#                     display (until it is closed), else the built-in demo headless (tools/demo/match.txt: two
#                     players play a whole match), its frames and sound captured to build/capture
#   ./build.sh test   install what is missing, build the normal, the sanitizer, the thread-sanitizer and the fuzz
#                     build (clang, libFuzzer), then run side by side the whole test suite in the normal and the
#                     sanitizer build, the threaded tests under the thread sanitizer and the fuzz targets (each
#                     replays its inputs and fuzzes ~30 s), and last the suites that time real frames, alone
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
    liblua5.1-0-dev libtinyxml2-dev libpugixml-dev clang libclang-rt-14-dev libjpeg62-turbo-dev
    libjpeg-turbo-progs libpng-dev libsdl2-dev xvfb x11-apps xdotool
    libfreetype-dev fonts-dejavu-core libvorbis-dev libsndfile1-dev sox libavformat-dev libavcodec-dev
    libswresample-dev ffmpeg espeak-ng python3 libcal3d12-dev libembree-dev libasound2-dev
    libegl-dev libopengl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri)

# The runs of `logged LOG command...` go on in the background, each command's output kept in LOG; wait_logged
# waits for them in turn, prints each LOG, and fails when any of them failed.
LOGGED_PIDS=() LOGGED_FILES=()
logged() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    LOGGED_PIDS+=($!) LOGGED_FILES+=("$log")
}
wait_logged() {
    local failed=0 i
    for i in "${!LOGGED_PIDS[@]}"; do
        wait "${LOGGED_PIDS[i]}" || { failed=1; echo "FAILED: ${LOGGED_FILES[i]}"; }
        echo "=== ${LOGGED_FILES[i]}"
        cat "${LOGGED_FILES[i]}"
    done
    LOGGED_PIDS=() LOGGED_FILES=()
    return $failed
}

with_sanitizer_options() {
    ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp "$@"
}

# The tests that use threads, under the thread sanitizer, in the background: any race report fails the run.
thread_sanitizer_runs() {
    logged build-tsan/platform.log tsan_platform_cases
    logged build-tsan/resources.log with_tsan_options build-tsan/tests/resources_tests
    # The skeletal-animation core-data pool shared by two loader threads, and models played on two threads.
    logged build-tsan/animation.log with_tsan_options build-tsan/tests/animation_tests \
        --gtest_filter='KorvanCalTest.*:CalMixerTest.ModelsOnTwoThreads*'
    # The film and sound cases with their decoding threads; the game's own runs are left to the other builds (the
    # game runs too slowly under the thread sanitizer, and the window's GL driver is not ours).
    logged build-tsan/media.log with_tsan_options build-tsan/tests/media_tests --gtest_filter='-SoundRun.*:VideoRun.*'
}
# The platform suite's cases, a process for each, eight at a time, the packed GX comparisons (minutes each under
# the thread sanitizer) first. Each case's output goes to build-tsan/platform/; a failing case's is printed.
tsan_platform_cases() {
    local binary=build-tsan/tests/platform_tests cases
    rm -rf build-tsan/platform
    mkdir -p build-tsan/platform
    cases=$("$binary" --gtest_list_tests | awk '/^[^ ]/ {suite = $1} /^  / {print suite $1}')
    { grep '^GXPacked\.' <<<"$cases" || true; grep -v '^GXPacked\.' <<<"$cases"; } |
        with_tsan_options xargs -P 8 -I{} bash -c 'log=build-tsan/platform/${1//\//_}.log
            "$0" --gtest_filter="$1" >"$log" 2>&1 || { echo "FAILED: $1"; cat "$log"; exit 1; }' "$binary" {}
    echo "$(wc -l <<<"$cases") cases run"
}
with_tsan_options() {
    TSAN_OPTIONS=halt_on_error=1:exitcode=66 "$@"
}

elapsed() {
    echo "=== $1: $((SECONDS / 60)) min $((SECONDS % 60)) s"
}

install_missing() {
    local missing=()
    for package in "${PACKAGES[@]}"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
    done
    if ((${#missing[@]})); then
        local sudo=""
        [[ $(id -u) -eq 0 ]] || sudo=sudo
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
    fi
}

# build DIR [cmake options...]
build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
}

JOBS=$(nproc)
# The normal and the sanitizer suites run side by side, each on half the cores (more would load the machine so
# much that the cases which bound a run's wall time, in the sanitizer build, fail).
SUITE_JOBS=$(((JOBS + 1) / 2))
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/korvan-ccache}
# Paths relative to the checkout, so that other checkouts of the tree share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

install_missing
case "${1:-run}" in
run)
    build build
    if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
        ./build/game/moonvale --log info
    else
        # The built-in demo: two players play a whole match to its final score (about 21,000 frames), on a
        # storage folder of its own that each run starts afresh.
        tools/demo/run_demo.sh build/game/moonvale build/capture
        echo "The demo's frames (one in 30, frame_NNNNNN.png) and its sound (demo.wav) are in $PWD/build/capture"
    fi
    ;;
test)
    build build
    build build-asan -DKORVAN_SANITIZE=ON -DKORVAN_BENCH=OFF
    cmake -S . -B build-tsan -G Ninja -DKORVAN_TSAN=ON -DKORVAN_BENCH=OFF >/dev/null
    cmake --build build-tsan --target platform_tests resources_tests media_tests animation_tests
    build build-fuzz -DKORVAN_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    elapsed "built"
    # The normal and the sanitizer suites, the thread-sanitizer runs and the fuzz runs side by side (each is held
    # up by a few long cases, the machine's cores by none alone), the suites that time real frames left out;
    # then those, alone on the quiet machine.
    logged build/suite.log ctest --test-dir build -LE alone --output-on-failure -j"$SUITE_JOBS"
    with_sanitizer_options logged build-asan/suite.log ctest --test-dir build-asan -LE alone --output-on-failure \
        -j"$SUITE_JOBS"
    thread_sanitizer_runs
    # A failing fuzz run leaves its input in tests/fuzz/regressions/<target>/: commit it as a regression.
    logged build-fuzz/runs.log ctest --test-dir build-fuzz --output-on-failure -j4
    failed=0
    wait_logged || failed=1
    elapsed "side by side"
    ctest --test-dir build -L alone --output-on-failure || failed=1
    with_sanitizer_options ctest --test-dir build-asan -L alone --output-on-failure || failed=1
    elapsed "alone"
    exit $failed
    ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
