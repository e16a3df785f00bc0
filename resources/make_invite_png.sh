#!/usr/bin/env bash
# Draws the chat-group invitation picture (187 x 64, 8-bit RGB PNG) with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
font=$(fc-match -f '%{file}' 'WenQuanYi Micro Hei')
convert -size 187x64 gradient:'#3d8fd8-#1f5fa8' \
    -fill '#ffffff' -stroke '#d0e4f7' -strokewidth 1 -draw 'roundrectangle 6,6 180,57 8,8' \
    -fill none -stroke '#1f5fa8' -strokewidth 1 -draw 'roundrectangle 8,8 178,55 7,7' \
    -stroke none -fill '#1f5fa8' -font "$font" -pointsize 20 -gravity center -annotate +0-7 '加入交流群' \
    -fill '#e2622b' -pointsize 12 -annotate +0+14 '点击打开邀请页' \
    -define png:color-type=2 -define png:bit-depth=8 -strip \
    invite.png
