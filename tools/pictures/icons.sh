# Small line icons. Each is drawn in white at eight times its size, in
# coordinates of the small picture times eight, then scaled down (smooth
# edges) and coloured.

icon_gray='#b7c2cf'
icon_hover='#ffffff'

# glyph <width> <height> <draw primitives, coordinates x8> <colour> <result>
glyph() {
  convert -size "$(($1 * 8))x$(($2 * 8))" xc:none -fill none -stroke white -strokewidth 12 \
    -draw "stroke-linecap round stroke-linejoin round $3" \
    -filter Box -resize "$1x$2" -fill "$4" -colorize 100 "$5"
}

# glyph_solid: as glyph, but the shapes are filled.
glyph_solid() {
  convert -size "$(($1 * 8))x$(($2 * 8))" xc:none -fill white -stroke none -draw "$3" \
    -filter Box -resize "$1x$2" -fill "$4" -colorize 100 "$5"
}

# on_plate <icon> <plate colour> <result>: the icon on a round plate (hover).
on_plate() {
  local size
  size="$(identify -format '%wx%h' "$1")"
  convert -size "$size" xc:none -fill "$2" -draw "circle 13.5,13.5 13.5,0.5" "$1" -composite "$3"
}

# gear_points: the outline of a gear with 8 teeth around 112,112 (the centre
# of a 28 px icon drawn x8).
gear_points() {
  awk 'BEGIN {
    pi = 3.14159265358979
    for (i = 0; i < 8; i++) {
      a = i * pi / 4
      for (j = 0; j < 4; j++) {
        da = (j == 0 ? -0.30 : j == 1 ? -0.17 : j == 2 ? 0.17 : 0.30)
        r = (j == 0 || j == 3) ? 70 : 88
        printf "%.1f,%.1f ", 112 + r * cos(a + da), 112 + r * sin(a + da)
      }
    }
  }'
}

make_header_icons() {
  local home="polyline 16,76 88,16 160,76 path 'M 36,60 L 36,144 L 140,144 L 140,60' path 'M 74,144 L 74,104 L 102,104 L 102,144'"
  local shop="roundrectangle 28,56 148,146 12,12 path 'M 60,56 C 60,10 116,10 116,56'"
  for name in home shop; do
    local shape="${!name}"
    glyph 22 19 "$shape" "$icon_gray" "$work/$name.png"
    glyph 22 19 "$shape" "$icon_hover" "$work/$name-hover.png"
    glyph 22 19 "$shape" "$accent" "$work/$name-focus.png"
    save "$work/$name.png" "main/btn-$name.png"
    save "$work/$name-hover.png" "main/btn-${name}_hover.png"
    save "$work/$name-focus.png" "main/btn-${name}_focus.png"
  done

  # Round buttons of the header's right side, 28 x 28; hover adds a plate.
  local service="roundrectangle 48,56 176,144 28,28 path 'M 84,144 L 72,180 L 116,144' point 84,100 point 112,100 point 140,100"
  local recharge="roundrectangle 36,60 188,164 16,16 line 36,96 188,96 line 60,136 104,136"
  local personal="circle 112,84 112,46 path 'M 44,184 C 44,120 180,120 180,184'"
  local setup
  setup="polygon $(gear_points) circle 112,112 112,86"
  for name in service recharge personal setup; do
    local shape="${!name}"
    glyph 28 28 "$shape" "$icon_gray" "$work/$name.png"
    glyph 28 28 "$shape" "$icon_hover" "$work/$name-hover-glyph.png"
    on_plate "$work/$name-hover-glyph.png" '#ffffff1f' "$work/$name-hover.png"
    save "$work/$name.png" "main/btn-$name.png"
    save "$work/$name-hover.png" "main/btn-${name}_hover.png"
  done
}

make_window_icons() {
  # Window buttons, 14 x 12 (the login folder holds minimize, maximize and
  # restore; the main folder its own close); the login page's close is 16 x 16.
  local minimize="line 20,80 92,80"
  local maximize="rectangle 22,14 90,82"
  local restore="rectangle 18,30 74,86 path 'M 38,30 L 38,12 L 94,12 L 94,66 L 74,66'"
  local close="line 24,10 88,86 line 88,10 24,86"
  for name in minimize maximize restore; do
    local shape="${!name}"
    glyph 14 12 "$shape" "$icon_gray" "$work/w-$name.png"
    glyph 14 12 "$shape" "$accent" "$work/w-$name-hover.png"
    save "$work/w-$name.png" "login/btn-$name.png"
    save "$work/w-$name-hover.png" "login/btn-${name}_hover.png"
  done
  glyph 14 12 "$close" "$icon_gray" "$work/w-close.png"
  glyph 14 12 "$close" '#ff5a5f' "$work/w-close-hover.png"
  save "$work/w-close.png" main/btn-close.png
  save "$work/w-close-hover.png" main/btn-close_hover.png

  local cross="line 40,40 88,88 line 88,40 40,88"
  glyph 16 16 "$cross" '#aab4c0' "$work/l-close.png"
  convert -size 16x16 xc:none -fill "$danger" -draw "circle 7.5,7.5 7.5,0" \
    \( -size 128x128 xc:none -fill none -stroke white -strokewidth 12 -draw "stroke-linecap round $cross" -filter Box -resize 16x16 \) \
    -composite "$work/l-close-hover.png"
  save "$work/l-close.png" login/btn-close.png
  save "$work/l-close-hover.png" login/btn-close_hover.png

  local chevron="polyline 28,44 56,76 84,44"
  glyph 14 14 "$chevron" '#808080' "$work/select.png"
  glyph 14 14 "$chevron" '#ffffff' "$work/select-hover.png"
  save "$work/select.png" login/select-button.png
  save "$work/select-hover.png" login/select-button-hover.png
}

make_download_icons() {
  # Pause, resume and stop of a download, 15 x 15.
  local suspend="rectangle 32,24 50,96 rectangle 70,24 88,96"
  local start="polygon 36,20 36,100 100,60"
  local stop="roundrectangle 26,26 94,94 8,8"
  for name in suspend start stop; do
    local shape="${!name}"
    glyph_solid 15 15 "$shape" "$text_light" "$work/d-$name.png"
    glyph_solid 15 15 "$shape" "$accent" "$work/d-$name-hover.png"
    save "$work/d-$name.png" "main/$name.png"
    save "$work/d-$name-hover.png" "main/${name}_hover.png"
  done
}

make_list_icons() {
  # The news entry's picture: an orange tile with a page of news.
  convert -size 320x320 xc:none -fill "$accent" -draw "roundrectangle 0,0 319,319 72,72" \
    -fill white -draw "roundrectangle 70,76 250,244 16,16" \
    -fill "$accent_deep" -draw "rectangle 96,104 224,126" \
    -draw "rectangle 96,146 150,216" -draw "rectangle 166,146 224,156" -draw "rectangle 166,176 224,186" -draw "rectangle 166,206 224,216" \
    -filter Lanczos -resize 40x40 "$work/news.png"
  save "$work/news.png" main/gamenews.png

  # The add button strip: 0 normal, -30 hover.
  local plus="circle 120,120 120,28 line 120,76 120,164 line 76,120 164,120"
  glyph 30 30 "$plus" '#4a5568' "$work/add.png"
  convert -size 240x240 xc:none -fill "$accent" -draw "circle 120,120 120,20" \
    -stroke white -strokewidth 14 -draw "stroke-linecap round line 120,76 120,164 line 76,120 164,120" \
    -filter Box -resize 30x30 "$work/add-hover.png"
  strip "$work/addgame.png" "$work/add.png" "$work/add-hover.png"
  save "$work/addgame.png" main/addgame.png

  # The list toggle strips, 12 x 180: 0 normal, -12 hover. showlist points
  # left (hide the list), showlist2 right (show it).
  local tab="roundrectangle 0,0 95,1439 40,40"
  for which in left right; do
    local arrow
    if [ "$which" = left ]; then arrow="polyline 60,680 36,720 60,760"; else arrow="polyline 36,680 60,720 36,760"; fi
    for state in normal hover; do
      local plate='#1b233099' tip='#dfe6ee'
      if [ "$state" = hover ]; then plate="$accent"; tip='#ffffff'; fi
      convert -size 96x1440 xc:none -fill "$plate" -draw "$tab" \
        -fill none -stroke "$tip" -strokewidth 14 -draw "stroke-linecap round stroke-linejoin round $arrow" \
        -filter Box -resize 12x180 "$work/tab-$which-$state.png"
    done
    strip "$work/tab-$which.png" "$work/tab-$which-normal.png" "$work/tab-$which-hover.png"
  done
  save "$work/tab-left.png" main/showlist.png
  save "$work/tab-right.png" main/showlist2.png
}

make_icons() {
  make_header_icons
  make_window_icons
  make_download_icons
  make_list_icons
}
