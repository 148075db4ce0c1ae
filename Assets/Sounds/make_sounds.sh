#!/bin/sh
# Makes the game's sound files from nothing but this script (sox and our own module writer), into the
# folder given: the data builder reads them from there (its --generated folder) as "Sounds/<name>".
#   tone.wav   one second of a 440 Hz sine, 44100 Hz mono, 16 bits
#   tone.ogg   the same as Ogg Vorbis
#   tone.mp3   the same as MPEG layer 3
#   tune.mod   a four-channel tracker module with a short melody
# and the game's own, 22050 Hz mono, 16 bits (sox -R draws the same noise every run):
#   click.wav          a short tick of the menu buttons
#   click2.wav         a lower, softer tick (page turns, selection changes)
#   jingle.wav         three rising notes for an achievement
#   music.wav          a four-second loop of two chords, the level music
#   engine-start.wav   half a second of a rising rumble
#   engine-loop.wav    one second of rumble that loops while the engine runs
#   fall.wav           five seconds of a falling whistle (the camera stops at 20 %, the craft dies at 40 %)
#   star-collect.wav   a bright chime
#   star-twinkle.wav   a soft high sparkle
set -eu
out="$1/Sounds"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
for file in tone.wav tone.ogg tone.mp3; do
    sox -D -R -n -r 44100 -c 1 -b 16 "$out/$file" synth 1 sine 440 gain -6
done
python3 "$here/make_module.py" "$out/tune.mod"

game() { name="$1"; shift; sox -D -R -n -r 22050 -c 1 -b 16 "$out/$name" "$@"; }
game click.wav synth 0.04 square 1200 fade 0 0.04 0.03 gain -12
game click2.wav synth 0.05 square 700 fade 0 0.05 0.04 gain -15
game jingle.wav synth 0.18 sine 523.25 : synth 0.18 sine 659.25 : synth 0.36 sine 783.99 fade 0 0.36 0.2 gain -8
game music.wav synth 2 sine 220 sine 277.18 sine 329.63 remix - : synth 2 sine 196 sine 246.94 sine 293.66 remix - gain -14
game engine-start.wav synth 0.5 brownnoise synth 0.5 sine fmod 40-90 fade 0.1 0.5 0 gain -6
game engine-loop.wav synth 1 brownnoise synth 1 sine fmod 90 gain -6
game fall.wav synth 5 sine 1400-300 fade 0 5 1 gain -10
game star-collect.wav synth 0.25 sine 1318.5 sine 1975.5 remix - fade 0 0.25 0.2 gain -8
game star-twinkle.wav synth 0.15 sine 2637 fade 0.02 0.15 0.1 gain -18
