#!/bin/sh
# PNG files as ImageMagick 6 writes them (its chunks, its filters, its palette and grey choices),
# made from the shared sample pictures: they prove the PNG reader on files no code of ours wrote.
# Run from this folder with the samples' folder as the argument:
#   sh make_imagemagick_pngs.sh /path/to/fixtures
set -e
F="$1"
convert "$F/tiff_gray8_125dpi.tif" -resize 61x47 im_grey8.png
convert "$F/tiff_gray8_125dpi.tif" -resize 29x19 -depth 16 im_grey16.png
convert "$F/tiff_rgb16_deflate_72dpi.tif" -resize 45x33 im_rgb16.png
convert "$F/jpeg_canon_eos_d60_300dpi.jpg" -strip -resize 40x30 -colors 200 PNG8:im_palette_photo.png
convert "$F/gif_logo_transparent.gif" -resize 50x50 PNG8:im_palette_transparent.png
convert "$F/jpeg_canon_eos_d60_300dpi.jpg" -strip -resize 53x41 -interlace PNG im_rgb8_interlaced.png
convert "$F/jpeg_canon_eos_d60_300dpi.jpg" -resize 30x20 -interlace PNG im_rgb8_interlaced_exif.png
