#!/bin/sh
# Makes the audio decoder fuzzer's seed corpus from nothing but this script (sox and the game's module
# writer), into the folder given. Each seed is the fuzzer's input: one byte choosing the suggested
# sound type (the fuzzer's table: 0 none, 1 WAV, 2 AIFF, 3 MPEG, 4 Ogg Vorbis, 5 MOD, 6 XM, 7 IT,
# 8 S3M, 9 the handheld's MPEG type, 10 raw PCM), one byte describing raw PCM (channels - 1 in the low
# three bits, the format - 1 above them), then the sound's bytes. The sounds are short (50 ms at
# 8 kHz) so that the fuzzer spends its time in the headers and the decoders, not in long sample runs.
set -eu
out="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$out/.sounds"
mkdir -p "$out" "$work"

sound() { name="$1"; shift; sox -D -R -n -r 8000 "$@" "$work/$name" synth 0.05 sine 440 gain -6; }
sound mono16.wav -c 1 -b 16
sound stereo8.wav -c 2 -b 8
sound mono24.wav -c 1 -b 24
sound mono32.wav -c 1 -b 32
sound float.wav -c 1 -e floating-point -b 32
sound mono16.aiff -c 1 -b 16
sound stereo8.aiff -c 2 -b 8
sound plain.aifc -c 1 -b 16
sound float.aifc -c 1 -e floating-point -b 32
sound mono.ogg -c 1
sound stereo.ogg -c 2
sound mono.mp3 -c 1
sox -D -R -n -r 16000 -c 1 "$work/mono.mp2" synth 0.05 sine 440 gain -6
python3 "$here/../../Assets/Sounds/make_module.py" "$work/tune.mod"
head -c 800 "$work/mono16.wav" | tail -c 756 > "$work/pcm16.raw"

# seed <type index> <raw description byte> <sound file>
seed() { { printf "\\$(printf '%03o' "$1")\\$(printf '%03o' "$2")"; cat "$work/$3"; } > "$out/$3-$1"; }
seed 1 0 mono16.wav
seed 1 0 stereo8.wav
seed 1 0 mono24.wav
seed 1 0 mono32.wav
seed 1 0 float.wav
seed 0 0 mono16.wav
seed 2 0 mono16.aiff
seed 2 0 stereo8.aiff
seed 2 0 plain.aifc
seed 2 0 float.aifc
seed 4 0 mono.ogg
seed 4 0 stereo.ogg
seed 3 0 mono.mp3
seed 9 0 mono.mp2
seed 5 0 tune.mod
seed 0 0 tune.mod
seed 10 9 pcm16.raw
rm -rf "$work"
