#!/usr/bin/env bash
# make_sample_clips.sh BUILD DISC: makes the sample disc's film clips (DISC/data/art/*.usm) again with
# BUILD/tools/clipstools/korvan_clip (frames drawn and a tone synthesised there, encoded with Debian's ffmpeg as
# VP8 and Vorbis; bit-exact, so the same bytes every time).
#   discclip  160 x 120, 10 frames a second, 4 s: eight colours in turn, five times, each frame with a bar of
#             the next colour across its top; a 330 Hz stereo tone (the clip with sound on the film screen)
#   bars      160 x 120, 4 frames a second, 2 s: eight greys and colours, no sound (played from the scripts)
set -euo pipefail
build=${1:?usage: $0 BUILD DISC}
disc=${2:?usage: $0 BUILD DISC}
tool="$build/tools/clipstools/korvan_clip"
out="$disc/data/art"
mkdir -p "$out"

"$tool" --size 160x120 --fps 10 --tone 330 --channels 2 --repeat 5 "$out/discclip.usm" \
    81,90,240 145,54,34 41,240,110 210,16,146 170,166,16 106,202,222 200,128,128 151,44,200
"$tool" --size 160x120 --fps 4 "$out/bars.usm" \
    16,128,128 60,128,128 110,128,128 160,128,128 235,128,128 81,90,240 145,54,34 41,240,110
