# Shared settings and helpers of tools/make-pictures (sourced; uses $out and
# $work from it).

# The palette: deep blue-greys for surfaces, one warm accent, light text.
ink_dark='#0e131b'
ink='#161d29'
ink_light='#222b3a'
line='#2f3a4c'
text_light='#e6edf3'
text_dim='#9aa5b4'
accent='#f0a31d'
accent_hot='#ffb940'
accent_deep='#d9730d'
danger='#e5484d'
lime='#b6ff00'

font="DejaVu-Sans"
font_bold="DejaVu-Sans-Bold"

# Writes a PNG without time stamps or other varying chunks, so a rerun gives
# the same bytes.
png_options=(-define png:exclude-chunks=date,time,tIME -define png:compression-level=9 -strip)

# save <source image> <path under $out>
save() {
  convert "$1" +repage "${png_options[@]}" "PNG32:$out/$2"
}

# A transparent canvas: canvas <width> <height> <file>
canvas() {
  convert -size "$1x$2" xc:none "$3"
}

# Paints the opaque parts of a mask with a vertical gradient:
# fill_gradient <mask> <top colour> <bottom colour> <result>
fill_gradient() {
  local size
  size="$(identify -format '%wx%h' "$1")"
  convert -size "$size" "gradient:$2-$3" -alpha set "$1" -compose DstIn -composite "$4"
}

# Paints the opaque parts of a mask with one colour: fill_colour <mask> <colour> <result>
fill_colour() {
  convert "$1" -fill "$2" -colorize 100 "$3"
}

# Stacks pictures side by side into a strip: strip <result> <picture>...
strip() {
  local result="$1"
  shift
  convert "$@" -background none +append "$result"
}
