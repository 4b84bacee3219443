#!/usr/bin/env bash
# The gallery's walk through the real program (see tools/gallery.sh): every kind of window a
# user can reach on the sample game, each photographed as the whole screen into $GALLERY_OUT
# with its title listed in $GALLERY_OUT/titles.txt. Every picture is taken only once its window
# (or menu) is seen to have opened: the part of the screen that changed since just before the
# step that opens it must be at least that window's size, where it should be; otherwise the
# walk fails, naming the window, so that a picture never shows something else.
# Run through tests/app/e2e_run.sh: gallery_scenario.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/app/e2e_support.sh"
. "$here/gallery_identity.sh"
e2e_begin "$@"
out=${GALLERY_OUT:?GALLERY_OUT names the folder for the pictures}
: >"$out/titles.txt"
printf 'ShowSplash 0\n' >res/prefs.txt
pictures="$work/pictures"
mkdir -p "$pictures"

# ---- what changed on screen ----
# mark: the picture before a step, which the checks below compare with.
mark() { import -window "$window" "$pictures/before.png" 2>/dev/null || fail "cannot read the screen"; }
# change_box: "width height x y" of the part of the window that differs from the marked
# picture ("4 4 -4 -4" when nothing does), to 4 pixels. Counted in blocks of 4 x 4 pixels,
# most of which changed: a list losing its focus frame or a caret is no window.
change_box() {
    local b w h x y
    import -window "$window" "$pictures/now.png" 2>/dev/null || return 1
    b=$(MAGICK_THREAD_LIMIT=1 convert "$pictures/before.png" "$pictures/now.png" -compose difference -composite \
        -colorspace gray -threshold 3% -scale 25% -threshold 60% -trim -format "%w %h %X %Y" info: 2>/dev/null) ||
        return 1
    read -r w h x y <<<"$b"
    echo "$((w * 4)) $((h * 4)) $((${x#+} * 4)) $((${y#+} * 4))"
}
# changed_at_least <width> <height> [<x> <y>]: the change is that large; with a point, the
# point lies in it (a menu opens from the pointer, down or up).
changed_at_least() {
    local b w h x y
    b=$(change_box) || return 1
    read -r w h x y <<<"$b"
    [ "$w" -ge "$1" ] && [ "$h" -ge "$2" ] || return 1
    if [ $# -ge 4 ]; then
        [ "$x" -le $(($3 + 8)) ] && [ "$y" -le $(($4 + 8)) ] && [ $((x + w)) -ge $(($3 + 24)) ] &&
            [ $((y + h)) -ge $(($4 - 8)) ] || return 1
    fi
    bw=$w bh=$h bx=$x by=$y
}
# settled: the same picture twice, a moment (stretched under the emulator) apart.
settled() {
    local a
    a=$(screen)
    sleep "0.$((3 * slow))"
    [ -n "$a" ] && [ "$a" = "$(screen)" ]
}
# opened <what> <width> <height> [<x> <y>]: waits until the change since the mark is a window
# of at least that size (at the point, for a menu), then until the screen is still; fails
# naming the window otherwise. Leaves the changed box in bx, by, bw, bh.
opened() {
    local what=$1
    shift
    least_w=$1 least_h=$2
    wait_for 20 changed_at_least "$@" || fail "$what did not open (changed since the step: $(change_box))"
    wait_for 10 settled || echo "note: the screen kept changing after $what opened"
}
# gone <what> <keys...>: the keys close the window last opened: the change they make is at
# least three quarters of the size that window had to have (least_w x least_h).
gone() {
    local what=$1 w=$((least_w * 3 / 4)) h=$((least_h * 3 / 4))
    shift
    mark
    keys "$@"
    wait_for 20 changed_at_least "$w" "$h" || fail "$what did not close (changed: $(change_box))"
    wait_for 10 settled || echo "note: the screen kept changing after $what closed"
}
# changes <what> <keys...>: keys whose effect must show (a page, a mode); fails when none does.
changes() {
    local what=$1
    shift
    mark
    keys "$@"
    wait_for 20 changed_at_least 8 8 || fail "nothing changed after $what"
    wait_for 10 settled || echo "note: the screen kept changing after $what"
}
# click_changes <x> <y> <what>: the same for a left click.
click_changes() {
    mark
    xdotool mousemove --window "$window" "$1" "$2" click 1
    wait_for 20 changed_at_least 8 8 || fail "nothing changed after $3"
    wait_for 10 settled || echo "note: the screen kept changing after $3"
}
# terrain_area: the terrain's own part of the terrain editor in front, from its frame in the
# program's report: inside its borders, below its title bar and the info text (14 lines of
# 15 pixels in the view's top left), with the palette closed. Sets tx, ty, tw, th, and
# meadow_x, meadow_y: the palette's second row ("Meadow"), once the palette is open.
terrain_area() {
    local class title frame l t w h
    IFS=$'\t' read -r class title frame _ <<<"$(front_window)"
    [ "$title" = "Eastern Delta" ] || fail "the terrain editor is not in front: $(front_window)"
    read -r l t w h <<<"$frame"
    tx=$((l + 6)) ty=$((t + 250)) tw=$((w - 12)) th=$((h - 256))
    meadow_x=$((l + w - 100)) meadow_y=$((t + 70))
    [ "$tw" -gt 100 ] && [ "$th" -gt 60 ] || fail "the terrain editor is too small to show its terrain: $frame"
}
# terrain_change: how many pixels of the terrain's area differ from the marked picture.
terrain_change() {
    local crop="${tw}x${th}+${tx}+${ty}"
    import -window "$window" "$pictures/now.png" 2>/dev/null || return 1
    convert "$pictures/before.png" -crop "$crop" +repage "$pictures/terrain-before.png" &&
        convert "$pictures/now.png" -crop "$crop" +repage "$pictures/terrain-now.png" || return 1
    MAGICK_THREAD_LIMIT=1 compare -metric AE -fuzz 3% "$pictures/terrain-before.png" "$pictures/terrain-now.png" \
        null: 2>&1 | cut -d' ' -f1
}
# terrain_changes <what> <keys...>: keys that switch a draw mode: at least a tenth of the
# terrain's area must change (the info text lies outside it).
terrain_changes() {
    local what=$1 least=$((tw * th / 10))
    shift
    mark
    keys "$@"
    terrain_changed() { changed=$(terrain_change) && [ "${changed%.*}" -ge "$least" ]; }
    wait_for 20 terrain_changed ||
        fail "$what changed only ${changed:-no} of the terrain's ${tw}x${th} pixels (at least $least)"
    wait_for 10 settled || echo "note: the screen kept changing after $what"
    echo "$what: $changed of the terrain's $((tw * th)) pixels changed"
}
# popup <x> <y> <what> <height>: a right click there opens a menu of at least that height at
# the pointer.
popup() {
    mark
    xdotool mousemove --window "$window" "$1" "$2" click 3
    opened "$3" 100 "$4" "$1" "$2"
}

# shot <file> <title> <expected window> [screen]: the program's window, or with "screen" the
# whole screen (the host's dialogs may be larger than the program), once the expected window
# (as tools/gallery_identity.sh's shows takes it) is seen in front.
shot() {
    local g X Y WIDTH HEIGHT
    expect_shown "the window of the picture $1" "$3"
    g=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$' | tr '\n' ' ')
    eval "$g"
    if [ "${4:-}" = screen ]; then
        X=0 Y=0
        read -r WIDTH HEIGHT < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
    fi
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$1.png" 2>/dev/null ||
        fail "no picture for $1"
    echo "$1|$2" >>"$out/titles.txt"
    echo "shot $1: $2"
}

# open_with <what> <width> <height> <keys...>: keys that open a window of at least that size.
open_with() {
    local what=$1 w=$2 h=$3
    shift 3
    mark
    keys "$@"
    opened "$what" "$w" "$h"
}
# A row of the browser's tree chosen a key at a time, each waiting for its effect: a type-ahead
# word sent at once can reach a slow program in two parts, and its second part then starts a
# word of its own. Every group is collapsed first (Ctrl+A, Left), so that a group's first
# letter and the Downs after it find the same row whichever groups earlier pictures opened.
collapse_tree() {
    tree_top
    keys ctrl+a
    keys Left
}
# select_first <group's first letter or ""> <Downs after it>: the group's first tag.
select_first() {
    collapse_tree
    select_group_seen "$1" "$2"
    step "choosing the group's first tag" Down
}
# select_named <group's first letter or ""> <Downs after it> <tag's first letter>.
select_named() {
    collapse_tree
    select_tag_seen "$1" "$2" "$3"
}

e2e_start
e2e_wait_log_viewer
# The Log Viewer shows at start-up behind the browser: a click on its title brings it forward
# with the keyboard, and once photographed Ctrl+W hides it, so that no later picture has it.
click_changes 200 75 "bringing the Log Viewer forward"
log_viewer_shown || fail "the Log Viewer is not in front"
shot log-viewer "Log Viewer (shown at start-up with the sample game's notes)" "Log Viewer"
changes "closing the Log Viewer" ctrl+w
# The browser's title, white on its title bar, at the top of the screen's middle.
browser_title() { [ "$(bright 440 130 150 20)" -gt 20 ]; }
wait_for 10 browser_title || fail "the Archive Browser is not in front"
shot archive-browser "Archive browser" "Archive Browser"

# The menu bar: File opened with a click, the others one by one with Right.
mark
xdotool mousemove --window "$window" 16 10 click 1
opened "the File menu" 100 60 16 26
keys Down
shot menu-file "File menu" "File"
for m in tools window debug help; do
    mark
    keys Right
    opened "the ${m^} menu" 40 20
    shot "menu-$m" "${m^} menu" "${m^}"
done
least_w=40 least_h=20
gone "the Help menu" Escape Escape Escape

# About box: Help's only item, reached from File with Left.
mark
xdotool mousemove --window "$window" 16 10 click 1
opened "the File menu" 100 60 16 26
mark
keys Down Left Return
opened "the About box" 200 100
shot about "About box" "About Tavik"
mark
xdotool mousemove --window "$window" 512 384 click 1
wait_for 20 changed_at_least 150 75 || fail "the About box did not close"

# The browser's context menus: the tree's on its second row ("Collections"), the archive
# list's on "combined" (already selected, so the tree stays as it is).
tree_top
popup 220 196 "the tag tree's menu" 100
shot context-tag-tree "Context menu: the browser's tag tree" "Popup Menu"
gone "the tag tree's menu" Escape
popup 40 162 "the archive list's menu" 40
shot context-archive-list "Context menu: the browser's archive list" "Popup Menu"
gone "the archive list's menu" Escape

# The collection editor on "Rocks", each of its seven pages.
select_named "" 1 R  # "Rocks" in "Collections", after "Collection References"
open_with "the collection editor" 500 300 Return
pages=(bitmaps shadows sequences hue-changes color-table flags optimize)
titles=(Bitmaps Shadows Sequences "Hue Changes" "Color Table" Flags Optimize)
for i in 0 1 2 3 4 5 6; do
    [ "$i" = 0 ] || changes "the next collection page" ctrl+Right
    shot "collection-${pages[$i]}" "Collection editor: ${titles[$i]} page" "Rocks"
    case ${pages[$i]} in
    hue-changes)
        # "Mossy" chosen and activated: its hue change editor.
        changes "choosing Mossy" Down
        open_with "the hue change editor" 200 150 Return
        shot hue-change-editor "Hue change editor (Mossy)" "Mossy"
        gone "the hue change editor" ctrl+w
        ;;
    color-table)
        popup 200 260 "the colour table's menu" 40
        shot context-color-table "Context menu: the collection's colour table" "Popup Menu"
        gone "the colour table's menu" Escape
        ;;
    esac
done
# Bitmaps: the page's menu on its second row, then the first row's bitmap window (the row
# chosen with a click, activated with Return: under the emulator the two clicks of a double
# click can reach the program too far apart and only choose the row).
click_changes 106 132 "the Bitmaps tab"
popup 300 203 "the bitmap list's menu" 60
shot context-bitmaps "Context menu: the collection's bitmap list" "Popup Menu"
gone "the bitmap list's menu" Escape
click_changes 100 186 "choosing the first bitmap"
open_with "the bitmap window" 150 150 Return
shot bitmap-window "Bitmap window" "Boulder 1"
gone "the bitmap window" ctrl+w
# Sequences: "Roll" chosen, the page's menu on it, then its sequence editor; there the
# grid's menu, and the first frame's cell chosen and activated opens the frame editor.
changes "going to the Sequences page" ctrl+Right ctrl+Right
changes "choosing Roll" Down
popup 90 154 "the sequence list's menu" 40
shot context-sequences "Context menu: the collection's sequence list" "Popup Menu"
gone "the sequence list's menu" Escape
open_with "Roll's sequence editor" 600 400 Return
shot sequence-editor "Sequence editor" "Roll"
click_changes 292 320 "choosing the first frame"
popup 292 320 "the sequence grid's menu" 40
shot context-sequence-grid "Context menu: the sequence editor's grid" "Popup Menu"
gone "the sequence grid's menu" Escape
open_with "the frame editor" 300 200 Return
shot frame-editor "Frame editor" "Roll (Frame 0 @ 0*"
gone "the frame editor" ctrl+w
gone "the sequence editor" ctrl+w
gone "the collection editor" ctrl+w

# The tag editors from the browser's tree.
select_first T 1  # "Text", after "Templates"
open_with "the text editor" 300 150 Return
shot editor-text "Text editor" "Addon Note"
gone "the text editor" ctrl+w
select_first S 2  # "String Lists", after "Scripts" and "Sounds"
open_with "the string list editor" 300 150 Return
shot editor-string-list "String list editor" "Camp Names"
gone "the string list editor" ctrl+w
select_named "" 0 R  # "Rock Core" in "Collection References", the first group
open_with "the structure editor (core)" 200 100 Return
shot editor-structure-core "Structure editor: collection reference (core)" "Rock Core"
gone "the structure editor (core)" ctrl+w
select_named M 0 W  # "Water" in "Media Types"
open_with "the structure editor (medi)" 200 100 Return
shot editor-structure-medi "Structure editor: media type (medi)" "Water"
gone "the structure editor (medi)" ctrl+w
select_named S 1 F  # "Forest" in "Sounds", after "Scripts"
open_with "the sound viewer" 200 60 Return
shot editor-sound "Sound viewer" "Forest"
gone "the sound viewer" ctrl+w
select_named D 1 G  # "Grass" in "Detail Textures", after "Detail Maps"
open_with "the detail texture editor" 150 50 Return
shot editor-dtex "Detail texture editor" "Grass"
# Its picture, at the cascade's first place (a right click there).
popup 130 185 "the detail texture's menu" 40
shot context-dtex "Context menu: the detail texture editor" "Popup Menu"
gone "the detail texture's menu" Escape
gone "the detail texture editor" ctrl+w
select_named D 0 E  # "Eastern Delta" in "Detail Maps"
open_with "the detail map editor" 300 150 Return
shot editor-dmap "Detail map editor" "Eastern Delta"
gone "the detail map editor" ctrl+w
select_first G 0  # "Geometries"
open_with "the geometry viewer" 300 200 Return
shot geometry-viewer "Geometry viewer" "Lantern"
# Below the model, in the viewer's black view.
popup 300 590 "the geometry viewer's menu" 40
shot context-geometry "Context menu: the geometry viewer" "Popup Menu"
gone "the geometry viewer's menu" Escape
gone "the geometry viewer" ctrl+w

# The terrain editor on "Eastern Delta" and its draw modes.
select_named M 1 E  # "Eastern Delta" in "Meshes", after "Media Types"
open_with "the terrain editor" 500 300 Return
shot terrain "Terrain editor" "Eastern Delta"
# Each draw mode must change the terrain itself: the info text in the view's top left names
# the mode too, and a mode that drew nothing would pass on that text alone.
terrain_area
terrain_changes "wireframe" F1
shot terrain-wireframe "Terrain editor: wireframe (F1)" "Eastern Delta"
terrain_changes "wireframe off" F1
terrain_changes "detail textures" F2
shot terrain-detail-textures "Terrain editor: detail textures toggled (F2)" "Eastern Delta"
terrain_changes "detail textures back" F2
# Highlighting by material draws only the highlighted materials, and none is at first;
# and its layer is drawn from the detail map's load on while the info says "Highlighting:
# OFF", so that the first F3 only turns the text on. F3 twice leaves both off; then
# "Meadow", which covers most of the terrain, is highlighted with a Ctrl+click on its row,
# the palette's second (opened with Tab and closed again), and each F3 and F7 after that
# changes the terrain itself.
changes "highlighting on (text only)" F3
changes "highlighting off" F3
changes "the palette for highlighting" Tab
mark
xdotool mousemove --window "$window" "$meadow_x" "$meadow_y" keydown ctrl click 1 keyup ctrl
wait_for 20 changed_at_least 8 8 || fail "Meadow's row did not change when highlighted"
changes "the palette closed" Tab
terrain_changes "texture highlighting" F3
shot terrain-highlighting "Terrain editor: texture highlighting of Meadow (F3)" "Eastern Delta"
# Reflectivity colours the reflective cells (the lake) in the highlight table's colour 0,
# which the sample's detail map leaves black, over a lake the surface leaves black: what
# changes on this terrain is Meadow's colour going.
terrain_changes "highlight mode: reflectivity" F7
shot terrain-highlight-mode "Terrain editor: highlight mode Reflectivity (F7)" "Eastern Delta"
terrain_changes "highlight mode: terrain type" F7
shot terrain-highlight-terrain-type "Terrain editor: highlight mode Terrain Type (F7 again)" "Eastern Delta"
terrain_changes "highlight mode: texture index" F7
terrain_changes "highlighting off" F3
changes "info" grave
shot terrain-info "Terrain editor: info (~)" "Eastern Delta"
changes "info off" grave
changes "palette" Tab
shot terrain-palette "Terrain editor: palette (Tab)" "Eastern Delta"
# The palette's second material ("Meadow") activated: its attributes.
changes "choosing the second material" Down
open_with "Edit Detail Texture Attributes" 200 120 Return
shot terrain-detail-texture-attributes "Terrain editor: Edit Detail Texture Attributes (Return on a material)" "Edit Detail Texture Attributes"
gone "Edit Detail Texture Attributes" Escape
# The tool menu, from a right click on the terrain in the lower left of the editor (which
# opens at (258, 288), 668 x 468).
popup 360 640 "the terrain editor's tool menu" 250
shot terrain-menu "Terrain editor: tool menu" "Popup Menu"
# Its "New Detail Map (From Terrain)": the terrain types' detail textures, cancelled.
keys Down
typed n
open_with "Automatic Detail Texturing" 200 120 Return
shot terrain-automatic-detail-texturing "Terrain editor: Automatic Detail Texturing (New Detail Map (From Terrain))" "Automatic Detail Texturing"
gone "Automatic Detail Texturing" Escape
least_w=500 least_h=300
gone "the terrain editor" ctrl+w

# Tag info: Get Info (Ctrl+I) on a row of the browser's tree; then the input box of Duplicate
# (Ctrl+D) on the same row, cancelled.
select_first "" 0  # "Collection References"
open_with "the tag info window" 200 150 ctrl+i
shot tag-info "Tag info window" "Tag Info: Lantern Core"
gone "the tag info window" ctrl+w
open_with "the input box" 200 80 ctrl+d
shot input-box "Input box (Duplicate's new name)" "Enter Name for Duplicate Tag"
# Escape works its "Cancel".
gone "the input box" Escape
expect_shown "the browser after the input box" "Archive Browser"

# Debug > Window Spy: the tree of every window, its columns reached sideways. It opens at the
# next cascade place, where the editors above would have opened, so it comes after them, and
# stays open under the dialogs that follow.
mark
menu_command 158 170 "Down" ""
opened "Window Spy" 300 300
shot window-spy "Window Spy (Debug > Window Spy)" "Window Spy"

# The builders' and add-ons' dialogs from the Tools menu.
e2e_keys_to_focus
# Each: the letters that choose it, the picture's file and caption, the window's title (both
# add-on commands ask in the one add-on dialog), or after "native:" the chooser's X title.
for d in "b|build-dtex-addon|Build Dtex Add-on dialog|Build Add-on plugin" \
    "b b|build-regular-addon|Build Regular Add-on dialog|Build Add-on plugin" \
    "b b b|build-standard-collection|Build Standard Collection dialog|Build Standard Collection" \
    "b b b b|build-high-res-collection|Build High-Res Collection dialog|Build High-Res Collection" \
    "r|recursive-image-conversion|Recursive Image Conversion dialog|native:Choose a folder"; do
    IFS='|' read -r letters file title window_title <<<"$d"
    native=""
    [ "${window_title#native:}" = "$window_title" ] || native=${window_title#native:}
    mark
    tools_command "$letters"
    if [ -n "$native" ]; then
        # The host's folder chooser: photographed once it has loaded its folder, then cancelled
        # with its own keyboard.
        wait_for 20 has_window "$native" || fail "no dialog '$native'"
        d=$(find_window "$native")
        wait_for 10 dialog_settled "$d" || echo "note: the dialog '$native' kept changing"
        shot "$file" "$title" "native:$native" screen
        xdotool windowfocus "$d" 2>/dev/null
        wait_for 10 dialog_settled "$d"
        xdotool key --window "$d" Escape
        wait_for 10 gone_window "$native" || fail "the dialog '$native' stayed"
        continue
    fi
    opened "the $title" 200 100
    shot "$file" "$title" "$window_title"
    gone "the $title" Escape
done

# A message box: the quit question.
mark
e2e_ask_quit "$window" focus
opened "the quit question" 200 80
shot message-box "Message box (the quit question)" "Really Quit Tavik?"
e2e_answer_quit "$window" focus
echo "passed"
