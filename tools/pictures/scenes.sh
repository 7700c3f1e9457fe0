# The large pictures: window backgrounds, the login advertisement, the game
# backgrounds and the header strip. Landscapes are sums of sine waves and the
# stars come from a fixed integer sequence (Park and Miller's), so every run draws the same.

# ridge <width> <height> <base y> <amplitude> <frequency> <phase> <colour> <result>:
# a layer of hills filled to the bottom edge.
ridge() {
  local points
  points="$(awk -v w="$1" -v h="$2" -v b="$3" -v a="$4" -v f="$5" -v p="$6" 'BEGIN {
    printf "0,%d ", h
    for (x = 0; x <= w; x += 8) {
      y = b + a * sin(x * f + p) + a * 0.45 * sin(x * f * 2.7 + p * 1.9) + a * 0.18 * sin(x * f * 7.3 + p * 0.7)
      printf "%d,%.1f ", x, y
    }
    printf "%d,%d", w, h
  }')"
  convert -size "$1x$2" xc:none -fill "$7" -draw "polygon $points" "$8"
}

# stars <width> <height> <count> <top share> <result>: small points of light,
# denser towards the top.
stars() {
  local circles
  circles="$(awk -v w="$1" -v h="$2" -v n="$3" -v share="$4" 'BEGIN {
    s = 12345
    for (i = 0; i < n; i++) {
      s = (s * 16807) % 2147483647; x = s % w
      s = (s * 16807) % 2147483647; y = (s % 1000) / 1000; y = y * y * h * share
      s = (s * 16807) % 2147483647; r = 0.4 + (s % 100) / 100 * (i % 9 == 0 ? 1.4 : 0.6)
      s = (s * 16807) % 2147483647; o = 0.35 + (s % 65) / 100
      printf "fill rgba(255,255,255,%.2f) circle %d,%d %d,%.1f ", o, x, y, x, y + r
    }
  }')"
  convert -size "$1x$2" xc:none -draw "$circles" "$5"
}

# planet <diameter> <light colour> <dark colour> <result>: a lit sphere with a
# soft glow around it.
planet() {
  local d="$1" size=$(($1 * 2))
  convert -size "${d}x${d}" radial-gradient:"$2"-"$3" -alpha set \
    \( -size "${d}x${d}" xc:none -fill white -draw "circle $((d / 2)),$((d / 2)) $((d / 2)),1" \) -compose DstIn -composite \
    "$work/planet-body.png"
  convert -size "${size}x${size}" xc:none -fill "$2" -draw "circle $d,$d $d,$((d / 4))" -channel A -evaluate multiply 0.35 +channel \
    -blur 0x$((d / 6)) "$work/planet-body.png" -gravity center -composite "$4"
}

make_login_backgrounds() {
  # The window behind everything: a dark radial wash.
  convert -size 864x486 radial-gradient:'#1f2939'-"$ink_dark" "$work/login-bg.png"
  save "$work/login-bg.png" login/default_bg.png

  # The advertisement fills the window; its right part lies under the login
  # form, so it is a calm dark panel there.
  convert -size 864x486 gradient:'#0b1026'-'#5b2a4e' "$work/ad-sky.png"
  convert -size 864x220 gradient:none-'#e0703080' "$work/ad-glow.png"
  stars 864 486 160 0.7 "$work/ad-stars.png"
  planet 210 '#ffcf7a' '#c2411a' "$work/ad-planet.png"
  ridge 864 486 330 26 0.011 0.6 '#3a2550' "$work/ad-r1.png"
  ridge 864 486 372 22 0.017 2.1 '#241a3c' "$work/ad-r2.png"
  ridge 864 486 420 16 0.023 4.0 '#120f22' "$work/ad-r3.png"
  convert "$work/ad-sky.png" \
    "$work/ad-glow.png" -gravity south -geometry +0+120 -composite \
    "$work/ad-stars.png" -gravity northwest -composite \
    "$work/ad-planet.png" -gravity northwest -geometry +150-10 -composite \
    "$work/ad-r1.png" -composite "$work/ad-r2.png" -composite "$work/ad-r3.png" -composite \
    "$work/ad-scene.png"
  convert -background none -fill white -font "$font_bold" -pointsize 34 label:"NEW WORLDS AWAIT" "$work/ad-title.png"
  convert -background none -fill '#ffd9a0' -font "$font" -pointsize 15 -kerning 3 label:"SEASON ONE  ·  NOW LIVE" "$work/ad-sub.png"
  convert -size 864x486 xc:none -fill '#0c1119e8' -draw "rectangle 600,0 864,486" \
    -fill '#ffffff1c' -draw "rectangle 600,0 600,486" "$work/ad-panel.png"
  convert "$work/ad-scene.png" \
    "$work/ad-sub.png" -gravity northwest -geometry +40+386 -composite \
    "$work/ad-title.png" -gravity northwest -geometry +38+340 -composite \
    -fill "$accent" -draw "rectangle 40,416 100,419" \
    "$work/ad-panel.png" -composite "$work/ad.png"
  save "$work/ad.png" login/bjlist.png
}

make_main_backgrounds() {
  # The default: a light, quiet wash with two large soft orbits.
  convert -size 1280x830 gradient:'#f1f4f8'-'#d6dde7' \
    -fill none -stroke '#ffffffb0' -strokewidth 2 -draw "circle 1180,760 1180,380" \
    -stroke '#ffffff80' -strokewidth 1 -draw "circle 1180,760 1180,240" "$work/main-bg.png"
  save "$work/main-bg.png" main/default_bg.png

  # Game 9: a night world (the list's names are white on it).
  convert -size 1280x830 gradient:'#070b1c'-'#2d1b4e' "$work/g9-sky.png"
  stars 1280 830 320 0.75 "$work/g9-stars.png"
  planet 300 '#b5c8ff' '#3a3f8f' "$work/g9-moon.png"
  convert -size 1280x300 gradient:none-'#6a3fb060' "$work/g9-glow.png"
  ridge 1280 830 560 40 0.007 1.2 '#2a2057' "$work/g9-r1.png"
  ridge 1280 830 640 34 0.011 3.3 '#1a1540' "$work/g9-r2.png"
  ridge 1280 830 720 24 0.016 5.1 '#0d0b24' "$work/g9-r3.png"
  convert "$work/g9-sky.png" "$work/g9-stars.png" -composite \
    "$work/g9-glow.png" -gravity south -geometry +0+180 -composite \
    "$work/g9-moon.png" -gravity northwest -geometry +780+20 -composite \
    "$work/g9-r1.png" -composite "$work/g9-r2.png" -composite "$work/g9-r3.png" -composite "$work/g9.png"
  save "$work/g9.png" main/game9.png

  # Game 10: a bright day world (black names).
  convert -size 1280x830 gradient:'#bfe3ff'-'#fff1d6' "$work/g10-sky.png"
  planet 200 '#fff6c8' '#ffc65a' "$work/g10-sun.png"
  ridge 1280 830 540 36 0.006 0.4 '#b9dcc9' "$work/g10-r1.png"
  ridge 1280 830 620 30 0.010 2.6 '#8cc7a8' "$work/g10-r2.png"
  ridge 1280 830 700 22 0.015 4.4 '#5fae8a' "$work/g10-r3.png"
  convert "$work/g10-sky.png" \
    "$work/g10-sun.png" -gravity northwest -geometry +860+40 -composite \
    "$work/g10-r1.png" -composite "$work/g10-r2.png" -composite "$work/g10-r3.png" -composite "$work/g10.png"
  save "$work/g10.png" main/game10.png

  # The header strip and the backdrop of the window buttons.
  convert -size 1280x60 gradient:'#1d2533'-'#121822' -fill '#ffffff10' -draw "rectangle 0,0 1280,0" \
    -fill '#00000060' -draw "rectangle 0,59 1280,59" "$work/title.png"
  save "$work/title.png" main/main_title.png
  convert -size 121x60 gradient:'#ffffff00'-'#ffffff00' \
    \( -size 121x60 gradient:'#ffffff0a'-'#ffffff00' \) -composite \
    -fill '#ffffff14' -draw "rectangle 0,14 0,46" "$work/close-bg.png"
  save "$work/close-bg.png" main/close_bg.png
}

make_scenes() {
  make_login_backgrounds
  make_main_backgrounds
}
