#!/usr/bin/env bash
# The window closed while a report shows over a dialog: Tools > Build Standard Collection with
# a folder that is not there brings "Error" over the dialog. The close request (WM_DELETE_WINDOW,
# as a window manager's close button sends it) ends the report and cannot end the dialog; it
# waits, and the quit question comes once Escape has cancelled the dialog. Escape on the
# question answers "Don't Quit": the program goes on. The window closed again, Return (Quit)
# ends it.
# Run through e2e_run.sh: modal_quit_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
printf 'ShowSplash 0\n' >res/prefs.txt
e2e_keys_to_focus
e2e_start
e2e_wait_log_viewer
e2e_focus_and_measure

# front_is <class> <title>: that window is in front, as the program reports it.
front_is() { [[ $(e2e_front_window) == "$1"$'\t'"$2"$'\t'* ]]; }
quit_title=${e2e_quit_question%%$'\t'*}
dialog_title="Build Standard Collection"

# The dialog (the third item starting with B): the name field has the focus; Tab twice
# reaches the folder field; Return presses OK.
before=$(middle)
tools_command "b b b"
wait_dialog "$before" "the dialog $dialog_title"
keys ctrl+a
paste_text "Nowhere"
keys Tab
keys Tab
keys ctrl+a
paste_text "$work/no such folder"
keys Return
wait_for 20 front_is MessageBoxWindow Error ||
    fail "no Error box over the dialog (in front: $(e2e_front_shown "$(e2e_front_window)"))"

e2e_close_request "$window"
# The report goes and the dialog is in front again, with no quit question over it.
wait_for "$e2e_question_limit" front_is AutoCollectionDialog "$dialog_title" ||
    fail "after the close request the dialog is not in front (in front: $(e2e_front_shown "$(e2e_front_window)"))"
# The request was kept: cancelling the dialog brings the question.
keys Escape
wait_for "$e2e_question_limit" front_is MessageBoxWindow "$quit_title" ||
    fail "the close request made over the report was lost: no quit question once the dialog closed (in front: $(e2e_front_shown "$(e2e_front_window)"))"
asked=$(e2e_front_stamp)
keys Escape
question_gone() { ! front_is MessageBoxWindow "$quit_title" || [ "$(e2e_front_stamp)" != "$asked" ]; }
wait_for "$e2e_question_limit" question_gone || fail "Escape did not answer the quit question"
kill -0 "$pid" 2>/dev/null || fail "Escape on the quit question quit the program"
front_is MessageBoxWindow "$quit_title" && fail "the quit question was asked again after Escape"
sleep "$slow"
kill -0 "$pid" 2>/dev/null || fail "the program ended after Escape on the quit question (Don't Quit)"
echo "the close request over the report was asked once the dialog closed; Escape answered Don't Quit"
e2e_quit "$window"
echo "PASSED"
