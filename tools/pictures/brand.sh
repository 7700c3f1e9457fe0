# The brand: the mark (an orange orbit around a play sign, with a small
# planet in the orbit's gap), the word "ORVANTA", and the pictures made of them.

# mark <size> <result>: the mark drawn at 256 px and scaled down smoothly.
mark() {
  local ring="$work/mark-ring.png" planet="$work/mark-planet.png"
  # The orbit: a full ring with a wedge from -70 to 0 degrees cut away.
  convert -size 256x256 xc:none -fill none -stroke white -strokewidth 30 -draw "circle 128,128 128,32" \
    \( -size 256x256 xc:none -fill white -draw "polygon 128,128 175,0 256,0 256,128" \) -compose DstOut -composite \
    "$work/ring-mask.png"
  fill_gradient "$work/ring-mask.png" "$accent_hot" "$accent_deep" "$ring"
  convert -size 256x256 xc:none -fill "$accent_hot" -draw "circle 206.6,73.0 206.6,56" "$planet"
  convert "$ring" "$planet" -composite \
    -fill white -stroke white -strokewidth 12 -draw "stroke-linejoin round polygon 110,90 110,166 174,128" \
    -filter Lanczos -resize "$1x$1" "$2"
}

# wordmark <point size> <colour> <spacing> <result>: "ORVANTA", trimmed.
wordmark() {
  convert -background none -fill "$2" -font "$font_bold" -pointsize "$1" -kerning "$3" label:ORVANTA -trim +repage "$4"
}

make_brand() {
  # The window and tray icon: the mark on a dark rounded tile, in every size
  # the system may ask for.
  mark 200 "$work/mark-200.png"
  convert -size 256x256 xc:none -fill "$ink" -draw "roundrectangle 8,8 247,247 52,52" \
    "$work/mark-200.png" -gravity center -composite "$work/icon-256.png"
  convert "$work/icon-256.png" -define icon:auto-resize=256,128,64,48,32,16 "$out/orvanta.ico"

  # Update page: mark and word side by side, with the line under the word.
  mark 104 "$work/mark-112.png"
  wordmark 54 white 9 "$work/word-update.png"
  convert -background none -fill "$text_dim" -font "$font" -pointsize 13 -kerning 8.2 label:"GAME PLATFORM" -trim +repage "$work/tag-update.png"
  convert "$work/word-update.png" \( -size 1x14 xc:none \) "$work/tag-update.png" -background none -gravity west -append "$work/type-update.png"
  convert "$work/mark-112.png" \( -size 26x1 xc:none \) "$work/type-update.png" -background none -gravity center +append "$work/logo-update.png"
  convert -size 541x136 xc:none "$work/logo-update.png" -gravity center -composite "$work/logo-update-full.png"
  save "$work/logo-update-full.png" update/logo.png

  # Login page: mark and word at the top; below them the frames of the two
  # input fields, which sit over this picture.
  mark 64 "$work/mark-64.png"
  wordmark 22 "$text_light" 6 "$work/word-login.png"
  convert -size 208x217 xc:none \
    "$work/mark-64.png" -gravity north -geometry +0+8 -composite \
    "$work/word-login.png" -gravity north -geometry +0+82 -composite \
    -gravity northwest -fill '#ffffff12' -stroke '#ffffff38' -strokewidth 1 \
    -draw "roundrectangle 2.5,116.5 205.5,150.5 5,5" \
    -draw "roundrectangle 2.5,170.5 205.5,204.5 5,5" \
    "$work/logo-login.png"
  save "$work/logo-login.png" login/logo.png

  # Main page header: small mark and word in a row.
  mark 40 "$work/mark-40.png"
  wordmark 23 "$text_light" 5 "$work/word-main.png"
  convert -size 225x44 xc:none \
    "$work/mark-40.png" -gravity west -geometry +2+0 -composite \
    "$work/word-main.png" -gravity west -geometry +54+0 -composite \
    "$work/logo-main.png"
  save "$work/logo-main.png" main/logo.png
}
