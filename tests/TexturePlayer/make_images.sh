#!/bin/sh
# The picture files the texture probe loads, made with ImageMagick at build time into $1. Every
# picture is 16 x 16 (as files list rows, top first): a red 8 x 8 block at the top left (it checks the
# channel order and the row order), 50% grey at the bottom right (it shows gamma correction) and blue
# elsewhere. Cut copies check truncated data; a 10001-wide JPEG is wider than any texture; a PNG whose
# text chunk declares 2 GB in a file of 45 bytes must be refused before anything that size is allocated.
set -e
out=$1
convert=/usr/bin/convert
mkdir -p "$out"
picture() {
    "$convert" -size 16x16 xc:blue -fill red -draw "rectangle 0,0 7,7" -fill gray50 -draw "rectangle 8,8 15,15" "$@"
}
picture -strip "PNG24:$out/rgb.png"
picture -strip -depth 16 "PNG48:$out/rgb16.png"
picture -strip -interlace PNG "PNG24:$out/interlaced.png"
picture -strip -colorspace Gray -define png:color-type=0 -depth 8 "PNG:$out/grey.png"
# The top right quarter fully transparent: a palette with a transparency chunk.
picture \( -size 8x8 xc:none \) -geometry +8+0 -compose Copy -composite -strip "PNG8:$out/palette.png"
# A file gamma of 1.0 against the screen's 2.0: grey 128 becomes 181.
picture -set gamma 1.0 "PNG24:$out/gamma.png"
picture -strip -quality 95 -sampling-factor 1x1 "$out/colour.jpg"
picture -strip -colorspace Gray "$out/grey.jpg"
picture -strip -colorspace CMYK "$out/cmyk.jpg"
"$convert" -size 10001x8 xc:red -strip "$out/wide.jpg"
# 64 x 64, red above a checkerboard. The JPEG is cut halfway through its picture data (after the
# start-of-scan marker): its top rows still decode. The PNG cut at half its bytes fails.
"$convert" -size 64x32 xc:red -size 64x32 pattern:checkerboard -append -strip -quality 95 "$out/whole.jpg"
"$convert" -size 64x32 xc:red -size 64x32 pattern:checkerboard -append -strip "PNG24:$out/whole.png"
size=$(wc -c < "$out/whole.jpg")
scan=$(LC_ALL=C grep -obUaP '\xff\xda' "$out/whole.jpg" | head -n 1 | cut -d: -f1)
head -c $((scan + (size - scan) / 2)) "$out/whole.jpg" > "$out/cut-whole.jpg"
size=$(wc -c < "$out/whole.png")
head -c $((size / 2)) "$out/whole.png" > "$out/cut-whole.png"
# The signature and the header chunk of rgb.png, then a text chunk of 2,147,483,632 bytes that never come.
head -c 33 "$out/rgb.png" > "$out/long-text.png"
printf '\177\377\377\360tEXtdate' >> "$out/long-text.png"
printf 'PLOVEX!' > "$out/seven.bin"
