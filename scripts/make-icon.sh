#!/usr/bin/env bash
# Draws Vocarel's window icon, assets/icon.ico: a red speech bubble holding a sound wave, on a
# black rounded square, in the palette's colours. Each size is drawn on its own at four times
# its size and averaged down (a box filter: clean edges, corners left fully transparent), so
# the small ones get a simpler wave instead of a blur.
# Needs ImageMagick's `convert`; the output is byte-for-byte the same on every run.
set -euo pipefail

cd "$(dirname "$0")/.."
out=assets/icon.ico
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

BG='#0a0a0a'      # palette "bg"
EDGE='#3a1414'    # palette "border"
BUBBLE='#dc2626'  # palette "primary"

# Coordinates below are on a 256-unit grid; s() scales them to the drawing size.
draw() {
  local size=$1 bars=$2
  local big=$((size * 4))
  s() { echo $(( ($1 * big + 128) / 256 )); }

  local args=(-size "${big}x${big}" xc:none)
  # Backdrop with a thin edge in the border colour (left out where it would be under a pixel).
  if [ "$size" -ge 32 ]; then
    args+=(-fill "$EDGE" -draw "roundrectangle $(s 4),$(s 4) $(s 251),$(s 251) $(s 52),$(s 52)")
  fi
  args+=(-fill "$BG" -draw "roundrectangle $(s 10),$(s 10) $(s 245),$(s 245) $(s 46),$(s 46)")
  # The bubble and its tail, down and to the left.
  args+=(-fill "$BUBBLE"
         -draw "roundrectangle $(s 36),$(s 48) $(s 220),$(s 180) $(s 40),$(s 40)"
         -draw "polygon $(s 70),$(s 160) $(s 62),$(s 222) $(s 128),$(s 172)")
  # The sound wave: bars cut out of the bubble in the backdrop colour, tallest in the middle.
  local -a xs heights
  if [ "$bars" -eq 5 ]; then
    xs=(66 94 122 150 178); heights=(30 62 92 62 30); local width=14
  else
    xs=(72 114 156); heights=(40 84 40); local width=28
  fi
  local i
  for i in "${!xs[@]}"; do
    local x=${xs[$i]} h=${heights[$i]}
    local top=$((114 - h / 2)) bottom=$((114 + h / 2))
    args+=(-fill "$BG" -draw "roundrectangle $(s "$x"),$(s "$top") $(s $((x + width))),$(s "$bottom") $(s $((width / 2))),$(s $((width / 2)))")
  done
  convert "${args[@]}" -filter Box -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "PNG32:$work/icon-$size.png"
}

draw 16 3
draw 32 3
draw 48 5
draw 256 5

convert "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" "$work/icon-256.png" -strip \
  -define png:exclude-chunks=date,time "$out"
echo "wrote $out"
