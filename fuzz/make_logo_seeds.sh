#!/usr/bin/env bash
# Writes the logo reader's seed corpus: tiny PNG and JPEG files of every kind a shop's picture
# comes as (RGBA, grey, grey with alpha, palette with transparency, 16 bits a channel,
# interlaced; baseline, progressive, grey and CMYK JPEG), made with ImageMagick. Run it once
# after changing the list; the files are kept in fuzz/corpus/logo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/corpus/logo"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A small picture with a transparent corner, flat colours and a soft edge.
convert -size 24x12 xc:none -fill '#1a4f8a' -draw 'circle 6,6 6,1' -fill '#c62828' -draw 'rectangle 13,3 22,9' \
  -blur 0x0.6 "$work/base.png"
png() { convert "$work/base.png" -strip -define png:exclude-chunks=date,time "$@"; }
png -define png:color-type=6 -depth 8 "png32:$out/seed-logo-rgba.png"
png -background white -flatten -define png:color-type=2 -depth 8 "png24:$out/seed-logo-rgb.png"
png -colorspace Gray -background white -flatten -define png:color-type=0 "$out/seed-logo-grey.png"
png -colorspace Gray -define png:color-type=4 "$out/seed-logo-grey-alpha.png"
png -colors 8 "png8:$out/seed-logo-palette.png"
png -depth 16 -define png:color-type=6 "png64:$out/seed-logo-16bit.png"
png -interlace PNG "png32:$out/seed-logo-interlaced.png"
jpg() { convert "$work/base.png" -background white -flatten -strip "$@"; }
jpg -quality 80 "$out/seed-logo-baseline.jpg"
jpg -quality 80 -interlace JPEG "$out/seed-logo-progressive.jpg"
jpg -colorspace Gray -quality 80 "$out/seed-logo-grey.jpg"
jpg -colorspace CMYK -quality 80 "$out/seed-logo-cmyk.jpg"
jpg -sampling-factor 2x2 -quality 60 "$out/seed-logo-subsampled.jpg"
ls -l "$out"
