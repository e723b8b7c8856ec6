#!/bin/sh
# Draws the records window's pictures (32 x 32, mask colour #C0C0C0 = transparent).
# Run from this folder with ImageMagick; the PNGs are committed, so builds do not need it.
set -e
bg='#C0C0C0'
c() { convert -size 32x32 "xc:$bg" "$@"; }

# add: a card with a green plus
c -fill white -stroke '#404040' -draw 'rectangle 4,3 23,28' \
  -stroke none -fill '#808080' -draw 'rectangle 7,8 20,9' -draw 'rectangle 7,13 20,14' -draw 'rectangle 7,18 16,19' \
  -fill '#008000' -stroke '#004000' -draw 'rectangle 19,17 23,30' -draw 'rectangle 15,21 27,26' \
  -stroke none -fill '#00C000' -draw 'rectangle 20,18 22,29' -draw 'rectangle 16,22 26,25' add.png
# sav: a floppy disk
c -fill '#1F3F9F' -stroke '#000040' -draw 'rectangle 3,3 28,28' \
  -stroke none -fill white -draw 'rectangle 7,4 24,13' -fill '#606060' -draw 'rectangle 19,5 22,11' \
  -fill '#E0E0E0' -draw 'rectangle 8,18 23,28' -fill '#1F3F9F' -draw 'rectangle 10,21 13,26' sav.png
# del: a red cross over a card
c -fill white -stroke '#404040' -draw 'rectangle 6,3 25,28' \
  -stroke '#C00000' -strokewidth 4 -draw 'line 9,7 23,24' -draw 'line 23,7 9,24' del.png
# chpass: a golden key
c -fill '#E0B000' -stroke '#604000' -draw 'circle 10,16 10,9' \
  -fill "$bg" -draw 'circle 10,16 10,13' \
  -fill '#E0B000' -draw 'rectangle 16,14 29,18' -draw 'rectangle 23,18 25,23' -draw 'rectangle 27,18 29,21' chpass.png
# login: a padlock
c -fill none -stroke '#505050' -strokewidth 3 -draw 'arc 9,3 23,21 180,360' -draw 'line 9,12 9,15' -draw 'line 23,12 23,15' \
  -strokewidth 1 -fill '#D0A000' -stroke '#604000' -draw 'rectangle 6,15 26,29' \
  -fill '#303030' -stroke none -draw 'circle 16,21 16,19' -draw 'rectangle 15,21 17,26' login.png
# time: a clock face
c -fill white -stroke '#000080' -strokewidth 2 -draw 'circle 16,16 16,3' \
  -stroke '#000000' -strokewidth 2 -draw 'line 16,16 16,7' -draw 'line 16,16 23,19' \
  -fill '#C00000' -stroke none -draw 'circle 16,16 16,14' time.png
