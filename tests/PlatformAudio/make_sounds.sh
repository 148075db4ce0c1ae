#!/bin/sh
# Makes the decoder tests' sound files from nothing but this script: half a second of a 440 Hz
# sine at 22050 Hz in each format the kit decodes, and a small tracker module.
set -eu
out="$1"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
synth() { sox -D -R -n -r 22050 -c "$2" -b 16 "$out/$1" synth 0.5 sine 440 gain -6; }
synth tone.wav 1
synth tone-stereo.wav 2
sox -D -R -n -r 22050 -c 1 -b 24 "$out/tone24.wav" synth 0.5 sine 440 gain -6
synth tone.aiff 1
synth tone.ogg 1
synth tone.mp3 1
synth tone.mp2 1
python3 "$here/../../Assets/Sounds/make_module.py" "$out/tone.mod"
