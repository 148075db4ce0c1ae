#!/bin/sh
# Makes the game's sound files from nothing but this script (sox and our own module writer), into the
# folder given: the data builder reads them from there (its --generated folder) as "Sounds/<name>".
#   tone.wav   one second of a 440 Hz sine, 44100 Hz mono, 16 bits
#   tone.ogg   the same as Ogg Vorbis
#   tone.mp3   the same as MPEG layer 3
#   tune.mod   a four-channel tracker module with a short melody
set -eu
out="$1/Sounds"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
for file in tone.wav tone.ogg tone.mp3; do
    sox -D -R -n -r 44100 -c 1 -b 16 "$out/$file" synth 1 sine 440 gain -6
done
python3 "$here/make_module.py" "$out/tune.mod"
