#!/usr/bin/env bash
# The window closed while Tools > Recursive Image Conversion writes a tree of 320 PNGs to BMP:
# the close request (WM_DELETE_WINDOW, as a window manager's close button sends it) brings the
# quit question, Return (Quit) answers it and the program ends; the tree was cut short after
# the file in hand, with no BMP left half written.
# Run through e2e_run.sh: convert_close_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
e2e_require_tools convert

# One noisy picture copied: a plain one would write too fast to be closed on.
tree="$work/tree"
mkdir -p "$tree"
convert -size 256x256 plasma:fractal -depth 8 "PNG24:$work/seed.png" 2>/dev/null || fail "convert could not make a PNG"
for d in 0 1 2 3; do
    mkdir -p "$tree/part$d"
    for i in $(seq 1 80); do cp "$work/seed.png" "$tree/part$d/p$i.png"; done
done
total=$(find "$tree" -name '*.png' | wc -l)
# The chooser opens on the tree, with BMP (the first target format) chosen.
printf 'ShowSplash 0\nLastImageFolderPath "%s/"\nLastImageFolderFormat 0\n' "$tree" >res/prefs.txt
e2e_keys_to_focus
e2e_start
e2e_wait_log_viewer
e2e_focus_and_measure

# Tools opens on its first item and Down moves to "Reload Plugins Folder": the next item
# starting with R is the command.
tools_command "r"
dialog_answer "Choose a folder" "" "" alt+s
written() { find "$tree" -name '*.bmp' | wc -l; }
some_written() { [ "$(written)" -ge 10 ]; }
wait_for 60 some_written || fail "the conversion did not start writing: $(written) BMP files"
at_close=$(written)
[ "$at_close" -lt "$total" ] || fail "the conversion ended before the close could be sent"
e2e_close_request "$window"
until=$((SECONDS + $(e2e_limit "$e2e_question_limit")))
while :; do
    front=$(e2e_front_window)
    [[ $front == "MessageBoxWindow"$'\t'"${e2e_quit_question%%$'\t'*}"$'\t'* ]] && break
    if [ "$SECONDS" -ge "$until" ]; then
        # The conversion's closing box still up: it refused the request.
        [[ $front == "MessageBoxWindow"$'\t'"Operation "* ]] &&
            fail "the close request sent at $at_close of $total files was dropped: the box '$(cut -f2 <<<"$front")' stayed, no quit question"
        fail "the close request brought no quit question (in front: $(e2e_front_shown "$front"))"
    fi
    sleep 0.2
done
at_question=$(written)
echo "close sent at $at_close of $total files written; the quit question came at $at_question"
e2e_answer_quit "$window" focus
done_files=$(written)
[ "$done_files" = "$at_question" ] || fail "files were written after the quit question: $at_question, then $done_files"
while read -r bmp; do
    identify "$bmp" >/dev/null 2>&1 || fail "$bmp is not a whole bitmap"
done < <(find "$tree" -name '*.bmp')
if [ "$done_files" -lt "$total" ]; then
    echo "PASSED: the conversion stopped at $done_files of $total files for the quit"
else
    echo "PASSED: the request came once the tree was done; the quit was asked after it"
fi
