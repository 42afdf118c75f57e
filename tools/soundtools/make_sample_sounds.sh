#!/usr/bin/env bash
# make_sample_sounds.sh BUILD DISC: makes the sample disc's sound banks (DISC/data/sound/*.fsb) again from
# sounds that Debian's sox synthesises here (repeatable: -R), packed with BUILD/tools/soundtools/korvan_soundbank.
#   menu_click      a 60 ms click: a 2 kHz tone with a fast decay, 16-bit PCM
#   menu_mouseover  an 80 ms soft 1.2 kHz blip, 16-bit PCM
#   music           a 4 s stereo loop: a tremolo chord over a plucked bass, Ogg Vorbis (streamed)
#   hum             a 2 s mono loop: a low-passed 150 Hz sawtooth, Ogg Vorbis (the positioned sound)
set -euo pipefail
build=${1:?usage: $0 BUILD DISC}
disc=${2:?usage: $0 BUILD DISC}
tool="$build/tools/soundtools/korvan_soundbank"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$disc/data/sound"
mkdir -p "$out"

sox -R -n -r 48000 -c 1 -b 16 "$work/menu_click.wav" synth 0.06 sine 2000 fade q 0.001 0.06 0.055 gain -4
sox -R -n -r 48000 -c 1 -b 16 "$work/menu_mouseover.wav" synth 0.08 sine 1200 fade h 0.01 0.08 0.06 gain -12
sox -R -n -r 48000 -c 2 -b 16 "$work/chord.wav" synth 4 sine 220 sine 330 tremolo 2 50 gain -14
sox -R -n -r 48000 -c 2 -b 16 "$work/bass.wav" synth 4 pluck 55 pluck 55 tremolo 1 30 gain -10
sox -R -m "$work/chord.wav" "$work/bass.wav" "$work/music.wav"
sox -R -n -r 48000 -c 1 -b 16 "$work/hum.wav" synth 2 sawtooth 150 lowpass 900 gain -8

"$tool" --pcm "$out/menu_click.fsb" "$work/menu_click.wav"
"$tool" --pcm "$out/menu_mouseover.fsb" "$work/menu_mouseover.wav"
"$tool" --quality 0.3 "$out/music.fsb" "$work/music.wav"
"$tool" --quality 0.2 "$out/hum.fsb" "$work/hum.wav"
