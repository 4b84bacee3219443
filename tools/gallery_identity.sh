# Which window a gallery picture shows, checked before it is taken (sourced by
# tools/gallery_scenario.sh and its own test, tests/app/gallery_identity_end_to_end.sh).
# The program draws its own windows inside its one X window, so it is asked which of them is
# in front: started with TAVIK_FRONT_WINDOW_FILE naming $front_file, it keeps that file
# holding its visible windows front to back ("<class>\t<title>\t<frame>" a line). The host's
# native dialogs are X windows of their own, known by their X title. Needs window (the
# program's X window) and front_file.

# front_window: the program's front window, "<class>\t<title>\t<frame>" (empty when none).
front_window() { head -n1 "$front_file" 2>/dev/null; }
# native_windows: the X titles of the visible windows other than the program's, a line each.
native_windows() {
    local id
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [ "$id" = "$window" ] || xdotool getwindowname "$id" 2>/dev/null
    done | sort -u
}
# shows <expected>: the screen shows the expected window in front, and no native dialog but
# an expected one is open. <expected> is the program's window title as a pattern ("Window
# Spy"; a menu open from the menu bar has its name there, "File"; a context menu is "Popup
# Menu"), or "native:<X title>" for a native dialog over the program. What was seen is left
# in seen.
shows() {
    local front natives class title
    front=$(front_window)
    natives=$(native_windows)
    IFS=$'\t' read -r class title _ <<<"$front"
    seen="front window '$title' ($class); native dialogs: '${natives//$'\n'/"', '"}'"
    case $1 in
    native:*) [ "$natives" = "${1#native:}" ] ;;
    # shellcheck disable=SC2053  # a pattern: a title can hold a byte of the font's own (a degree sign)
    *) [ -z "$natives" ] && [ -n "$front" ] && [[ $title == $1 ]] ;;
    esac
}
# expect_shown <what> <expected>: waits for it (the program writes its stack at its
# next step), then fails naming what was seen instead.
expect_shown() {
    wait_for 20 shows "$2" || fail "$1 is not on screen: expected '$2', seen $seen"
}
