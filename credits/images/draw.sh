#!/bin/sh
# Draws the credits window's two faces (32 x 32, on a clear ground): laughing with an open
# mouth, and smiling. Run from this folder with ImageMagick; the PNGs are committed.
set -e
face() { convert -size 32x32 xc:none -fill '#FFE000' -stroke '#806000' -draw 'circle 16,16 16,2' \
  -fill '#402000' -stroke none -draw 'ellipse 11,12 2,3 0,360' -draw 'ellipse 21,12 2,3 0,360' "$@"; }

# Laughing: the mouth wide open, dark inside with a red tongue
face -fill '#400000' -stroke '#402000' -draw 'path "M 8,18 L 24,18 Q 24,27 16,27 Q 8,27 8,18 Z"' \
  -fill '#E04040' -stroke none -draw 'ellipse 16,24 4,2 0,360' laughing.png
# Smiling: the mouth a closed curve
face -fill none -stroke '#402000' -strokewidth 2 -draw 'path "M 9,19 Q 16,26 23,19"' smiling.png
