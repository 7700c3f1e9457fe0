# Buttons, check boxes, panels, bars and the two animated pictures.

# button_face <width> <height> <radius> <top colour> <bottom colour> <border colour> <result>:
# one rounded face with a vertical gradient, a thin border and a faint top light.
button_face() {
  local w="$1" h="$2" r="$3"
  convert -size "${w}x${h}" xc:none -fill white -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) $r,$r" "$work/face-mask.png"
  fill_gradient "$work/face-mask.png" "$4" "$5" "$work/face-fill.png"
  convert "$work/face-fill.png" \
    -fill none -stroke "$6" -strokewidth 1 -draw "roundrectangle 0.5,0.5 $((w - 1)).5,$((h - 1)).5 $r,$r" \
    -stroke '#ffffff30' -draw "line $((r + 1)),1.5 $((w - r - 2)),1.5" "$7"
}

# outline_face <width> <height> <radius> <fill colour> <border colour> <result>
outline_face() {
  local w="$1" h="$2" r="$3"
  convert -size "${w}x${h}" xc:none -fill "$4" -stroke "$5" -strokewidth 1 \
    -draw "roundrectangle 0.5,0.5 $((w - 1)).5,$((h - 1)).5 $r,$r" "$6"
}

make_buttons() {
  # The login page's buttons, 197 x 35 each: normal, hover, pressed, disabled.
  button_face 197 35 5 "$accent_hot" "$accent_deep" '#c76a0c' "$work/l-b0.png"
  button_face 197 35 5 '#ffc45c' '#ee8a1e' '#d9770f' "$work/l-b1.png"
  button_face 197 35 5 '#d9730d' '#c9650a' '#a95508' "$work/l-b2.png"
  button_face 197 35 5 '#5b6472' '#4a5260' '#414856' "$work/l-b3.png"
  strip "$work/l-bt.png" "$work/l-b0.png" "$work/l-b1.png" "$work/l-b2.png" "$work/l-b3.png"
  save "$work/l-bt.png" login/bt_default.png

  outline_face 197 35 5 '#ffffff08' "$accent" "$work/l-c0.png"
  outline_face 197 35 5 '#f0a31d2e' "$accent_hot" "$work/l-c1.png"
  outline_face 197 35 5 '#f0a31d4a' "$accent_deep" "$work/l-c2.png"
  outline_face 197 35 5 '#ffffff05' '#ffffff33' "$work/l-c3.png"
  strip "$work/l-create.png" "$work/l-c0.png" "$work/l-c1.png" "$work/l-c2.png" "$work/l-c3.png"
  save "$work/l-create.png" login/bt_create.png

  # The main page's start and download buttons, 162 x 50 each.
  button_face 162 50 7 "$accent_hot" "$accent_deep" '#c76a0c' "$work/m-b0.png"
  button_face 162 50 7 '#ffc45c' '#ee8a1e' '#d9770f' "$work/m-b1.png"
  button_face 162 50 7 '#d9730d' '#c9650a' '#a95508' "$work/m-b2.png"
  button_face 162 50 7 '#6b7380' '#555d6a' '#4a515d' "$work/m-b3.png"
  strip "$work/m-bt.png" "$work/m-b0.png" "$work/m-b1.png" "$work/m-b2.png" "$work/m-b3.png"
  save "$work/m-bt.png" main/bt_default.png
}

make_check_box() {
  # 16 x 16 states: normal, hover, pressed, disabled, ticked, ticked hover.
  local tick="path 'M 28,66 L 54,92 L 102,38'"
  box() { # box <fill> <border> <tick colour or none> <result>
    convert -size 128x128 xc:none -fill "$1" -stroke "$2" -strokewidth 8 -draw "roundrectangle 6,6 121,121 22,22" \
      "$work/box-raw.png"
    if [ "$3" != none ]; then
      convert "$work/box-raw.png" -fill none -stroke "$3" -strokewidth 16 -draw "stroke-linecap round stroke-linejoin round $tick" \
        "$work/box-raw.png"
    fi
    convert "$work/box-raw.png" -filter Box -resize 16x16 "$4"
  }
  box '#ffffff10' '#aab4c0' none "$work/cb0.png"
  box '#ffffff20' "$accent_hot" none "$work/cb1.png"
  box '#f0a31d40' "$accent_deep" none "$work/cb2.png"
  box '#ffffff08' '#5b6472' none "$work/cb3.png"
  box "$accent" "$accent" white "$work/cb4.png"
  box "$accent_hot" "$accent_hot" white "$work/cb5.png"
  strip "$work/check.png" "$work/cb0.png" "$work/cb1.png" "$work/cb2.png" "$work/cb3.png" "$work/cb4.png" "$work/cb5.png"
  save "$work/check.png" login/login_check_box.png
}

make_panels() {
  # The game list's panel, stretched with fixed borders; frosted glass, so
  # names read in black on light backgrounds and in white on dark ones.
  convert -size 200x600 xc:none -fill '#ffffff38' -stroke '#ffffff70' -strokewidth 1 \
    -draw "roundrectangle 0.5,0.5 199.5,599.5 12,12" "$work/list-bg.png"
  save "$work/list-bg.png" main/list_bg.png
  convert -size 188x60 xc:none -fill '#ffffff33' -draw "roundrectangle 0,4 187,55 9,9" "$work/list-hover.png"
  save "$work/list-hover.png" main/list_hover.png
  convert -size 188x60 xc:none -fill '#ffffff5c' -stroke '#f0a31dcc' -strokewidth 1 -draw "roundrectangle 0.5,4.5 187.5,55.5 9,9" "$work/list-select.png"
  save "$work/list-select.png" main/list_select.png

  # The bars under the game page: dark glass; the right 178 px hold the button.
  convert -size 420x40 xc:none -fill '#111722d9' -stroke '#ffffff1f' -strokewidth 1 \
    -draw "roundrectangle 0.5,0.5 419.5,39.5 8,8" \
    -stroke none -fill "$accent" -draw "roundrectangle 0,10 2,30 1,1" "$work/bottom-bg.png"
  save "$work/bottom-bg.png" main/bottom-bg.png

  # Progress bar parts, 40 x 7: the track, the filled part and a gloss.
  convert -size 40x7 xc:none -fill '#ffffff29' -draw "roundrectangle 0,0 39,6 3,3" "$work/p-back.png"
  save "$work/p-back.png" main/progress-back.png
  convert -size 40x7 xc:none -fill white -draw "roundrectangle 0,0 39,6 3,3" "$work/p-mask.png"
  convert -size 40x7 gradient:"$accent_hot"-"$accent_deep" -rotate 0 -alpha set "$work/p-mask.png" -compose DstIn -composite "$work/p-body.png"
  save "$work/p-body.png" main/progress-body.png
  convert -size 40x7 xc:none -fill '#ffffff40' -draw "roundrectangle 1,0 38,2 1,1" "$work/p-over.png"
  save "$work/p-over.png" main/progress-overlay.png
}

make_spinner() {
  # Shown while signing in, 45 x 45; the page turns it.
  convert -size 360x360 xc:none -fill none -stroke "$accent" -strokewidth 28 -draw "circle 180,180 180,40" \
    \( -size 360x360 xc:none -fill white -draw "polygon 180,180 180,0 360,0 360,360 300,360" \) -compose DstIn -composite \
    "$work/spinner-arc.png"
  convert -size 360x360 xc:none -fill none -stroke '#ffffff26' -strokewidth 28 -draw "circle 180,180 180,40" \
    "$work/spinner-arc.png" -composite -filter Lanczos -resize 45x45 "$work/spinner.png"
  save "$work/spinner.png" login/logoingimg.png
}

make_update_progress() {
  # The update page's moving picture: 45 frames of 300 x 64, stacked from top
  # to bottom in one strip that the page steps through. A glowing trail that
  # ends in a bright head, with light pulses running along it.
  local frames=45 i
  convert -size 300x64 xc:none \
    \( -size 10x280 gradient:none-"$lime" -rotate -90 \) -gravity west -geometry +10+0 -composite \
    "$work/trail-raw.png"
  convert -size 300x64 xc:none -fill white -draw "roundrectangle 10,27 289,36 5,5" "$work/trail-mask.png"
  convert "$work/trail-raw.png" "$work/trail-mask.png" -compose DstIn -composite "$work/trail.png"
  convert -size 300x64 xc:none -fill "$lime" -draw "circle 284,31.5 284,19" -blur 0x9 \
    -fill white -draw "circle 284,31.5 284,26" "$work/head.png"
  local list=()
  for ((i = 0; i < frames; i++)); do
    local pulses="" k
    for ((k = 0; k < 4; k++)); do
      local x=$(((i * 280 / frames + k * 70) % 280 + 10))
      pulses+="roundrectangle $((x - 12)),29 $((x + 12)),34 2,2 "
    done
    convert "$work/trail.png" \
      \( -size 300x64 xc:none -fill '#ffffffb0' -draw "$pulses" -blur 0x1.5 "$work/trail.png" -compose DstIn -composite \) \
      -compose Over -composite "$work/head.png" -composite "$work/frame-$i.png"
    list+=("$work/frame-$i.png")
  done
  convert "${list[@]}" -background none -append "$work/progress.png"
  save "$work/progress.png" update/progress.png
}

make_controls() {
  make_buttons
  make_check_box
  make_panels
  make_spinner
  make_update_progress
}
