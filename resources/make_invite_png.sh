#!/usr/bin/env bash
# Draws the chat-group invitation picture (187 x 64, 8-bit RGB PNG) with ImageMagick.
# The window shows it at 117 x 43, so the lettering is large.
set -euo pipefail
cd "$(dirname "$0")"
font=$(fc-match -f '%{file}' 'WenQuanYi Micro Hei')
convert -size 187x64 gradient:'#4a9be0-#1d5aa0' \
    -fill '#ffffff' -stroke '#cfe3f6' -strokewidth 2 -draw 'roundrectangle 5,5 181,58 10,10' \
    -stroke none -fill '#1d5aa0' -font "$font" -pointsize 30 -gravity center -annotate +0+0 '加入交流群' \
    -define png:color-type=2 -define png:bit-depth=8 -strip \
    invite.png
