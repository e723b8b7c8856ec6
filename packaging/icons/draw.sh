#!/bin/sh
# Draws the desktop icon at each size the hicolor theme asks for, from the same shapes as the
# program's window icon (common/toolkit/images/draw.sh, a 32 x 32 grid), on a transparent
# ground. Run from this folder with ImageMagick; the PNGs are committed.
set -e
s=16                      # drawn at 512 x 512, one grid cell = 16 pixels, then scaled down
e() { echo $(( $1 * s )); }                 # a cell's first pixel
f() { echo $(( ($1 + 1) * s - 1 )); }       # a cell's last pixel
m() { echo $(( $1 * s + s / 2 )); }         # a cell's middle

convert -size 512x512 xc:none \
  -fill '#806000' -stroke '#402000' -strokewidth $s \
  -draw "rectangle $(( $(e 5) + s / 2 )),$(( $(e 2) + s / 2 )) $(( $(f 27) - s / 2 )),$(( $(f 29) - s / 2 ))" \
  -stroke none -fill '#FFF0C0' -draw "rectangle $(e 9),$(e 4) $(f 25),$(f 27)" \
  -fill '#404000' -draw "circle $(m 17),$(m 11) $(m 17),$(( $(m 11) - 3 * s ))" \
  -draw "ellipse $(m 17),$(m 19) $(( 6 * s )),$(( 4 * s )) 180,360" \
  -fill '#C0C0C0' -draw "rectangle $(e 3),$(e 7) $(f 7),$(f 8)" \
  -draw "rectangle $(e 3),$(e 15) $(f 7),$(f 16)" -draw "rectangle $(e 3),$(e 23) $(f 7),$(f 24)" \
  /tmp/quillory-icon-512.png

for size in 16 22 24 32 48 64 128 256; do
  convert /tmp/quillory-icon-512.png -filter Lanczos -resize ${size}x${size} -strip \
    -define png:exclude-chunks=date,time "png32:org.quillory.Quillory-$size.png"
done
rm -f /tmp/quillory-icon-512.png
