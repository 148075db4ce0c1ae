#!/usr/bin/env bash
# The test movies (tests/MoviePlayer, tests/MovieKit, the table of callbacks that destroy), made with the
# ffmpeg command into the folder given: H.264 pictures of 64x48 pixels at 30 frames per second with AAC
# sound, the index at the front so that the picture and sound lie interleaved after it.
#   pattern.mp4    1 s: red for 0.5 s, then blue; a 1000 Hz tone at half scale while red, then silence
#   short.mp4      0.1 s of green, silent (the table of callbacks that destroy plays it)
#   green.mp4      2 s of green with a 1000 Hz tone
#   steps.mp4      4 s: red, blue, lime and yellow for a second each, with tones of 400, 800, 1200 and
#                  1600 Hz at half scale in the same seconds
#   truncated.mp4  green.mp4 cut after 60 % of its bytes
#   damaged.mp4    green.mp4 with 200 bytes at 60 % of it overwritten with text
#   notes.mov      a text file
#   channels.ts    MPEG-2 pictures with MP2 sound, a 1000 Hz tone: 0.5 s in stereo, then 0.5 s in mono
#                  (two transport streams one after the other, as a broadcast changes its sound)
# Each lands under its own name whole (made aside, then renamed), so that a player or test server
# reading the folder while the build makes them again never meets half a file.
set -euo pipefail
out=$1
mkdir -p "$out"
final=$out
out=$(mktemp -d "$final/.making.XXXXXX")
trap 'rm -rf "$out"' EXIT
encode=(-c:v libx264 -preset ultrafast -g 30 -pix_fmt yuv420p -c:a aac -b:a 64k -movflags +faststart)
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

ff -f lavfi -i "color=c=red:s=64x48:r=30:d=0.5[r];color=c=blue:s=64x48:r=30:d=0.5[b];[r][b]concat=n=2:v=1:a=0" \
   -f lavfi -i "aevalsrc=0.5*sin(2*PI*1000*t)*lt(t\,0.5):s=44100:d=1" "${encode[@]}" -shortest "$out/pattern.mp4"
ff -f lavfi -i "color=c=green:s=64x48:r=30:d=0.1" -an -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
   -movflags +faststart "$out/short.mp4"
ff -f lavfi -i "color=c=green:s=64x48:r=30:d=2" -f lavfi -i "sine=f=1000:r=44100:d=2" "${encode[@]}" -shortest \
   "$out/green.mp4"

ff -f lavfi -i "color=c=red:s=64x48:r=30:d=1[a];color=c=blue:s=64x48:r=30:d=1[b];color=c=lime:s=64x48:r=30:d=1[c];color=c=yellow:s=64x48:r=30:d=1[d];[a][b][c][d]concat=n=4:v=1:a=0" \
   -f lavfi -i "aevalsrc=0.5*sin(2*PI*400*(1+floor(t))*t):s=44100:d=4" "${encode[@]}" -shortest "$out/steps.mp4"

size=$(stat -c %s "$out/green.mp4")
head -c $((size * 60 / 100)) "$out/green.mp4" > "$out/truncated.mp4"
cp "$out/green.mp4" "$out/damaged.mp4"
head -c 200 < <(yes damage) | dd of="$out/damaged.mp4" bs=1 seek=$((size * 60 / 100)) conv=notrunc status=none
channels() { ff -f lavfi -i "color=c=green:s=64x48:r=25:d=0.5" -f lavfi -i "sine=f=1000:r=44100:d=0.5" \
                -c:v mpeg2video -c:a mp2 -shortest "$@"; }
channels -ac 2 -b:a 128k "$out/stereo.ts"
channels -ac 1 -b:a 64k -output_ts_offset 0.5 "$out/mono.ts"
cat "$out/stereo.ts" "$out/mono.ts" > "$out/channels.ts"
rm "$out/stereo.ts" "$out/mono.ts"
echo "A stand-in for a movie: no container holds these bytes." > "$out/notes.mov"
mv -f "$out"/* "$final"/
