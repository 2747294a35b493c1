# Helpers for the scenarios of the watch window's ground, views, pushes and
# lanes, sourced after lib.sh and watch_lib.sh.

# walker_net_file PATH: a network for the walker (17 inputs, one hidden
# layer of 5, 10 outputs), every weight 0: under target control the walker
# holds its built pose and stands, so that a push decides whether it falls.
walker_net_file() {
    awk 'BEGIN {
        printf "0.000000\n17\n1 5 \n10\n"
        for (i = 0; i < 135; i++) printf "%f\n", 0
    }' >"$1"
}

# bluish FILE ARGS...: white where blue exceeds red by more than 38 of 255
# (a figure in the second lane, (0, 0, 0.5) lit), then ARGS.
bluish() {
    local file=$1
    shift
    convert "$file" -separate -delete 1 -reverse -compose minus_src -composite -threshold 15% "$@"
}

# colour_columns FILE rg|blue: "COUNT MEAN" of the red (or blue) pixels
# below the display lines, by column.
colour_columns() {
    local masked=$1.lines-masked.png
    convert "$1" -fill '#cccccc' -draw 'rectangle 0,0 639,69' "$masked"
    if [ "$2" = rg ]; then
        profile "$masked" rg cols | cut -d' ' -f1,2
    else
        bluish "$masked" -scale '640x1!' -depth 16 txt:- |
            awk -F'[,:() ]+' 'NR > 1 { n = $4 / 65535 * 480; sum += n; moment += n * $1 }
                END { if (sum < 0.5) print 0, -1; else printf "%d %d\n", sum + 0.5, moment / sum }'
    fi
}

# ground_diff A B: pixels differing by more than a 3 % fuzz in the strip of
# ground nearest the camera (rows 400 to 479), which no figure reaches.
ground_diff() {
    convert "$1" -crop 640x80+0+400 +repage "$1.ground.png"
    convert "$2" -crop 640x80+0+400 +repage "$2.ground.png"
    diff_pixels "$1.ground.png" "$2.ground.png"
}

# The display lines: text over the background at the top.
overlay_drawn() {
    poll_shot overlay
    [ "$(region_stats "$LAST" 300x14+4+4 | cut -d' ' -f2)" -gt 0 ]
}
