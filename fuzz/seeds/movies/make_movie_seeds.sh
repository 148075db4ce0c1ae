#!/bin/sh
# Makes the movie fuzzer's seed corpus with the ffmpeg command, into the folder given: one clip per
# container and codec pair the movie kit reads, each a few frames of 32x24 pixels at 10 frames per
# second with 0.3 s of sound, so that the fuzzer spends its time in the demuxers and decoders. Each
# seed is the fuzzer's input: one byte (bit 0: the sound is ignored, bits 1-2: the sound's channel
# count and rate from the fuzzer's table, bit 3: the picture is scaled), then the movie's bytes.
set -eu
out="$1"
work="$out/.movies"
mkdir -p "$out" "$work"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
picture="testsrc=s=32x24:r=10:d=0.3"
sound="sine=f=440:r=8000:d=0.3"
clip() { name="$1"; shift; ff -f lavfi -i "$picture" -f lavfi -i "$sound" "$@" -shortest "$work/$name"; }
clip h264-aac.mp4 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 16k -movflags +faststart
clip mpeg4-aac.mov -c:v mpeg4 -c:a aac -b:a 16k
clip vp8-vorbis.webm -c:v libvpx -deadline realtime -c:a libvorbis
clip theora-vorbis.ogv -c:v libtheora -c:a libvorbis
clip mjpeg-pcm.avi -c:v mjpeg -c:a pcm_s16le
clip mpeg2-mp2.ts -r 25 -c:v mpeg2video -c:a mp2 -b:a 32k -ar 16000
clip mpeg1-mp2.mpg -r 25 -c:v mpeg1video -c:a mp2 -b:a 32k -ar 16000 -f mpeg
clip vp9-opus.mkv -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus -ar 48000
ff -f lavfi -i "$picture" -an -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$work/picture-only.mp4"
ff -f lavfi -i "$sound" -vn -c:a libvorbis "$work/sound-only.ogg"
size=$(stat -c %s "$work/h264-aac.mp4")
head -c $((size * 60 / 100)) "$work/h264-aac.mp4" > "$work/cut.mp4"

# seed <mode byte> <movie file>
seed() { { printf "\\$(printf '%03o' "$1")"; cat "$work/$2"; } > "$out/$2-$1"; }
seed 0 h264-aac.mp4
seed 10 h264-aac.mp4
seed 1 h264-aac.mp4
seed 0 mpeg4-aac.mov
seed 2 vp8-vorbis.webm
seed 4 theora-vorbis.ogv
seed 0 mjpeg-pcm.avi
seed 6 mpeg2-mp2.ts
seed 0 mpeg1-mp2.mpg
seed 8 vp9-opus.mkv
seed 0 picture-only.mp4
seed 0 sound-only.ogg
seed 0 cut.mp4
rm -rf "$work"
