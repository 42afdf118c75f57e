#!/usr/bin/env bash
# The built-in demo: two players play a whole match on the sample disc, headless, one frame in 30 captured as
# PNG and the sound as demo.wav.
#   run_demo.sh GAME OUT [FRAMES]
# OUT is emptied first, and the run keeps its saves in OUT/storage: a run never reads a save of an earlier run
# (nor the window's saves in the user's data folder), so every run gives the same frames and sound.
set -euo pipefail
game=$1
out=$2
frames=${3:-21000}
rm -rf "$out"
mkdir -p "$out/storage"
"$game" --headless --frames "$frames" --input "$(dirname "$0")/match.txt" --storage "$out/storage" \
    --capture "$out" --capture-every 30 --capture-audio "$out/demo.wav" --log info
