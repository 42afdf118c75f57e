#!/usr/bin/env bash
# Set up a Debian machine, build, and run.
#   ./build.sh        install what is missing, build, run the game on the sample disc: in a window when there is a
#                     display (until it is closed), else the built-in demo headless (tools/demo/match.txt: two
#                     players play a whole match), its frames and sound captured to build/capture
#   ./build.sh test   install what is missing, run the whole test suite in the normal and the sanitizer build,
#                     the threaded tests under the thread sanitizer, then the fuzz build (clang, libFuzzer): each
#                     target replays its inputs and fuzzes ~30 s
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
    liblua5.1-0-dev libtinyxml2-dev libpugixml-dev clang libclang-rt-14-dev libjpeg62-turbo-dev
    libjpeg-turbo-progs libpng-dev libsdl2-dev xvfb x11-apps xdotool
    libfreetype-dev fonts-dejavu-core libvorbis-dev libsndfile1-dev sox libavformat-dev libavcodec-dev
    libswresample-dev ffmpeg espeak-ng python3 libcal3d12-dev libembree-dev libasound2-dev
    libegl-dev libopengl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri)

# A suite's cases under the thread sanitizer in `shards` processes side by side (the packed GX comparisons take
# minutes each there); each shard's output is printed, and any shard's failure or race report fails the run.
tsan_sharded() {
    local suite=$1 shards=$2 failed=0 i
    local pids=()
    for ((i = 0; i < shards; i++)); do
        GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i TSAN_OPTIONS=halt_on_error=1:exitcode=66 \
            "build-tsan/tests/${suite}_tests" >"build-tsan/${suite}_shard$i.log" 2>&1 &
        pids+=($!)
    done
    for ((i = 0; i < shards; i++)); do
        wait "${pids[i]}" || failed=1
        cat "build-tsan/${suite}_shard$i.log"
    done
    return $failed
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
    ctest --test-dir build --output-on-failure -j"$JOBS"
    build build-asan -DKORVAN_SANITIZE=ON -DKORVAN_BENCH=OFF
    export ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
    ctest --test-dir build-asan --output-on-failure -j"$JOBS"
    # The tests that use threads, under the thread sanitizer: any race report fails the run.
    cmake -S . -B build-tsan -G Ninja -DKORVAN_TSAN=ON -DKORVAN_BENCH=OFF >/dev/null
    cmake --build build-tsan --target platform_tests resources_tests media_tests animation_tests
    tsan_sharded platform 6
    TSAN_OPTIONS=halt_on_error=1:exitcode=66 build-tsan/tests/resources_tests
    # The skeletal-animation core-data pool shared by two loader threads, and models played on two threads.
    TSAN_OPTIONS=halt_on_error=1:exitcode=66 build-tsan/tests/animation_tests --gtest_filter='KorvanCalTest.*:CalMixerTest.ModelsOnTwoThreads*'
    # The film and sound cases with their decoding threads; the game's own runs are left to the other builds (the
    # game runs too slowly under the thread sanitizer, and the window's GL driver is not ours).
    TSAN_OPTIONS=halt_on_error=1:exitcode=66 build-tsan/tests/media_tests --gtest_filter='-SoundRun.*:VideoRun.*'
    build build-fuzz -DKORVAN_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    # A failing fuzz run leaves its input in tests/fuzz/regressions/<target>/: commit it as a regression.
    ctest --test-dir build-fuzz --output-on-failure -j"$JOBS"
    ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
