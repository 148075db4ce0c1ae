#!/bin/sh
# Makes the small test pictures of this folder with ImageMagick (run it from anywhere; the files are
# committed, so the build does not need ImageMagick). Each is 8 x 8 pixels in four 4 x 4 quadrants:
#   top left  (200, 30, 60, 255)    top right    (20, 180, 90, 200)
#   bottom left (90, 60, 240, 120)  bottom right (250, 250, 10, 40)
# quadrants.png keeps that alpha; quadrants.jpg is the same colours, opaque, at full quality without
# chroma subsampling. cookie.png is a projector's 32 x 32 slide for multiplying: white (no change) with a
# white border (clamped, so nothing outside the slide is tinted), a red square in the middle and a blue
# one towards the top left that shows the slide's orientation. flare.png is a lens flare's 64 x 64
# texture in the cells of layout 1: a soft disc in the large top half, a ring and a smaller disc in the
# two medium cells below it on the left, and small discs in the eight small cells on the right. No date or time chunks are written, so
# the files are the same on every run.
set -e
cd "$(dirname "$0")"
CONVERT=/usr/bin/convert   # another "convert" may come first on PATH
# picture ALPHA1 ALPHA2 ALPHA3 ALPHA4 OPTIONS... OUTPUT
picture() {
  a1=$1 a2=$2 a3=$3 a4=$4
  shift 4
  "$CONVERT" -size 8x8 xc:none +antialias \
    -fill "rgba(200,30,60,$a1)" -draw 'rectangle 0,0 3,3' \
    -fill "rgba(20,180,90,$a2)" -draw 'rectangle 4,0 7,3' \
    -fill "rgba(90,60,240,$a3)" -draw 'rectangle 0,4 3,7' \
    -fill "rgba(250,250,10,$a4)" -draw 'rectangle 4,4 7,7' "$@"
}
picture 1 0.784313725 0.470588235 0.156862745 \
  -define png:exclude-chunks=date,time,tIME +set date:create +set date:modify -strip PNG32:quadrants.png
picture 1 1 1 1 -background black -alpha remove -sampling-factor 1x1 -quality 100 -strip quadrants.jpg
"$CONVERT" -size 32x32 xc:white +antialias \
  -fill "rgb(220,40,40)" -draw 'rectangle 10,10 21,21' \
  -fill "rgb(40,60,230)" -draw 'rectangle 4,4 9,9' \
  -define png:exclude-chunks=date,time,tIME +set date:create +set date:modify -strip PNG24:cookie.png
"$CONVERT" -size 64x64 xc:black +antialias \
  -fill "gray(40)" -draw 'ellipse 32,16 30,15 0,360' -fill "gray(110)" -draw 'ellipse 32,16 20,10 0,360' \
  -fill "gray(230)" -draw 'ellipse 32,16 8,4 0,360' \
  -fill none -stroke "gray(200)" -strokewidth 2 -draw 'circle 16,40 16,33' -stroke none \
  -fill "gray(160)" -draw 'circle 16,56 16,51' \
  -fill "gray(220)" -draw 'circle 40,36 40,34' -draw 'circle 56,36 56,34' -draw 'circle 40,44 40,42' \
  -draw 'circle 56,44 56,42' -draw 'circle 40,52 40,50' -draw 'circle 56,52 56,50' -draw 'circle 40,60 40,58' \
  -draw 'circle 56,60 56,58' \
  -define png:exclude-chunks=date,time,tIME +set date:create +set date:modify -strip PNG24:flare.png
