#!/bin/sh
# Draws the pictures every window of both programs may use (32 x 32): the program's icon and
# the pointing hand. Run from this folder with ImageMagick; the PNGs are committed.
set -e
bg='#C0C0C0'
c() { convert -size 32x32 "xc:$bg" "$@"; }

# The window's icon: an address book
c -fill '#806000' -stroke '#402000' -draw 'rectangle 5,2 27,29' \
  -fill '#FFF0C0' -stroke none -draw 'rectangle 9,4 25,27' \
  -fill '#404000' -draw 'circle 17,11 17,8' -draw 'ellipse 17,19 6,4 180,360' \
  -fill '#C0C0C0' -draw 'rectangle 3,7 7,8' -draw 'rectangle 3,15 7,16' -draw 'rectangle 3,23 7,24' quillory.png
# The pointing hand: finger tip at column 12, row 1
convert -size 32x32 xc:none -fill white -stroke black \
  -draw 'path "M 10,3 Q 12,0 14,3 L 14,13 L 17,12 L 20,13 L 23,14 L 25,16 L 25,24 L 22,30 L 12,30 L 6,21 L 4,17 Q 5,15 7,16 L 10,19 Z"' \
  -stroke black -draw 'line 17,13 17,18' -draw 'line 20,14 20,18' -draw 'line 23,15 23,18' hand.png
