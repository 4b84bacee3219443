/*
 * Builds the text of the replace question and asks it in a message box, mapping the button chosen
 * to kReplaceFiles, kSkipExistingFiles or kCancelReplace.
 */
#include "gui/ReplaceQuestion.h"

#include "foundation/StringUtil.h"
#include "gui/MessageBox.h"

String ReplaceQuestionText(const DynArray<String>& files, const char* chosen)
{
    // Shown as the user would type it: without the final '/' the folder dialogs add.
    String shown(chosen ? chosen : "");
    // A lone "/" is kept: "/docs/" becomes "/docs", and "/" stays "/".
    if (shown.Length() > 1 && shown.c_str()[shown.Length() - 1] == '/') shown.Set(shown.c_str(), shown.Length() - 1);
    const char* folder = shown.c_str();
    if (files.count == 1)
        return FormatString("'%s' already exists in '%s'. Do you want to replace it?", files[0].c_str(), folder);
    // With 12 files, the first 8 are named and then "and 4 more".
    constexpr u32 kNamed = 8;
    String text = FormatString("%u files already exist in '%s':\n", files.count, folder);
    for (u32 i = 0; i < files.count && i < kNamed; ++i) {
        text.Append(files[i].c_str());
        text.Append("\n");
    }
    if (files.count > kNamed) {
        String more = FormatString("and %u more\n", files.count - kNamed);
        text.Append(more.c_str());
    }
    text.Append("Do you want to replace them? Skip writes only the others.");
    return text;
}

int AskToReplaceFiles(const DynArray<String>& files, const char* folder, bool canSkip)
{
    // An empty list asks nothing.
    if (!files.count) return kReplaceFiles;
    String question = ReplaceQuestionText(files, folder);
    // The third argument is Cancel's index, 1 of two buttons and 2 of three; any answer but 0
    // cancels.
    if (!canSkip)
        return ShowMessageBoxDefault("Confirm Replacement", question.c_str(), 1, "Replace", "Cancel", nullptr) == 0
                   ? kReplaceFiles
                   : kCancelReplace;
    // Any answer other than 0 or 1 cancels.
    switch (ShowMessageBoxDefault("Confirm Replacement", question.c_str(), 2, "Replace", "Skip", "Cancel", nullptr)) {
    case 0: return kReplaceFiles;
    case 1: return kSkipExistingFiles;
    default: return kCancelReplace;
    }
}
