#include <cstring>
#include <string>
#include <vector>

#include "app/RootMenu.h"
#include "app/Shell.h"
#include "foundation/FileRecord.h"
#include "foundation/Files.h"
#include "foundation/StringUtil.h"
#include "gui/MessageBox.h"
#include "gui/WindowSystem.h"
#include "platform/FileDialogs.h"
#include "platform/Os.h"

namespace {

int CollectFile(const FileInfo*, const char* folder, const char* name, void* context)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    static_cast<std::vector<std::string>*>(context)->push_back(path);
    return 1;
}

// Removes a trailing extension (case-insensitive); answers whether it did.
bool StripTrailing(String& path, const char* extension)
{
    u32 n = path.Length(), e = u32(strlen(extension));
    if (n <= e || StrICmp(path.c_str() + n - e, extension) != 0) return false;
    path.Set(path.c_str(), n - e);
    return true;
}

// Why the chosen folder cannot be converted, or empty when it can be listed.
std::string UnreadableFolderCause(const String& chosen)
{
    std::string named = chosen.c_str();
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    FileInfo info;
    // Without the chooser's final '/': a file named with one does not exist either.
    if (!StatPath(&info, named.c_str())) return "The folder " + named + " does not exist.";
    if (!(info.flags & kFileDirectory)) return named + " is not a folder.";
    DirectoryListing* listing = OpenDirectory(chosen.c_str());
    if (!listing) return "The folder " + named + " could not be read.";
    CloseDirectory(listing);
    return std::string();
}

}  // namespace

int ConvertImageFile(const char* path, u32 targetFormat, u32 alphaOnly)
{
    OsSetWindowTitle(FormatString("Processing... %s", path).c_str());
    WindowSystem::RunStepHook();

    FileRecord source(path);
    if (!source.Sniff() || source.kind != kFileKindImage) return kConvertPassedOver;
    if (source.format == targetFormat && !alphaOnly) return kConvertPassedOver;

    // The new name depends on the header alone: a file whose converted file is there already
    // is passed over before its pixels are read, so a second run over a converted tree reads
    // headers only.
    String target = path;
    const char* targetExtension = FindFileTypeByFormat(targetFormat).extension;
    const char* ownExtension = FindFileTypeByFormat(source.format).extension;
    while (StripTrailing(target, targetExtension) || StripTrailing(target, ownExtension)) {
    }
    if (alphaOnly) target.Append(".alpha");
    // The stripping above leaves no target extension at the end; one elsewhere in the path (a
    // folder named "shots.png") must not stop the file getting its own.
    target.Append(targetExtension);
    // Never replace an existing file: it may be another original of the folder ("leaf.bmp"
    // beside the "leaf.png" being converted to BMP), or the result of an earlier run.
    FileInfo existing;
    if (StatPath(&existing, target.c_str())) return kConvertOutputExists;

    if (!source.Load()) return kConvertFailed;
    // Whether the pixels are 8-bit alpha is known only once they are read: a bitmap's header
    // shows a paletted image, which turns out to be alpha when its palette is a grey ramp.
    if (source.format == targetFormat && source.image.format == kImageAlpha) return kConvertPassedOver;
    if (alphaOnly && !source.image.ConvertTo(6406)) return kConvertPassedOver;

    FileRecord out(target.c_str());
    out.kind = kFileKindImage;
    out.format = targetFormat;
    out.image.MoveFrom(source.image);
    return out.Save() ? kConvertWritten : kConvertFailed;
}

void ConvertImagesInFolder()
{
    ScopedDynArray<DialogOption> options;
    AddDialogOption(&options, "Mode:", 0, "Full", 0u, "Alpha Only", 1u, nullptr);
    String folder;
    u32 targetFormat = kFileFormatBmp;
    if (!ChooseFolderDialog("Choose a folder", &folder, &targetFormat, kFileKindImage, &options)) return;
    u32 alphaOnly = GetDialogOptionValue(&options, 0);

    // A scan of a folder it cannot list finds nothing, which would read as a tree without images.
    const std::string cause = UnreadableFolderCause(folder);
    if (!cause.empty()) {
        ShowReportBox("Operation failed", ("0 files processed\n" + cause).c_str());
        return;
    }
    // The list is taken first: the converted files land in the folders being converted.
    std::vector<std::string> files;
    ScanFolder(folder.c_str(), 1, CollectFile, nullptr, &files);
    int count = 0;
    u32 existing = 0;
    std::vector<std::string> failed;
    // Busy, as the collection builders run: input that comes meanwhile is dropped and a quit is
    // not asked (and carried out) in the middle of a file. Each file stands on its own, so a
    // quit stops the tree after the file in hand instead of waiting for all of it.
    WindowSystem::BeginBusy();
    bool stopped = false;
    size_t looked = 0;
    for (size_t i = 0; i < files.size() && !stopped; ++i) {
        const int result = ConvertImageFile(files[i].c_str(), targetFormat, alphaOnly);
        looked = i + 1;
        if (result == kConvertWritten) ++count;
        if (result == kConvertOutputExists) ++existing;
        // Named from the chosen folder, which the user knows.
        if (result == kConvertFailed) {
            const std::string& f = files[i];
            size_t skip = f.compare(0, folder.Length(), folder.c_str()) == 0 ? folder.Length() : 0;
            while (skip < f.size() && f[skip] == '/') ++skip;
            failed.push_back(f.substr(skip));
        }
        stopped = WindowSystem::IsQuitWaiting() && i + 1 < files.size();
    }
    const int quit = WindowSystem::EndBusy();

    OsSetWindowTitle("Tavik");
    if (quit) {
        WindowSystem::RequestQuit();
        // No box once the program is quitting: its loop would wait for a window that is gone.
        if (!WindowSystem::IsRunning()) return;
    }
    // A quit that was declined has still cut the tree short: the box says so, with what was done.
    // Files that could not be read or written are named, or the count would hide them.
    String text = FormatString("%d files processed", count);
    // Without these counts a run over a tree converted before would say only "0 files
    // processed", and a stopped one would not say how much is left to do.
    if (existing)
        text.Append(FormatString("\n%u files skipped because the file they convert to already exists", existing).c_str());
    if (!failed.empty()) {
        text.Append(FormatString("\n%u files could not be read or written: ", u32(failed.size())).c_str());
        const size_t shown = failed.size() < 20 ? failed.size() : 20;
        for (size_t i = 0; i < shown; ++i) {
            text.Append(failed[i].c_str());
            text.Append(i + 1 < shown ? ", " : ".");
        }
        if (failed.size() > shown) text.Append(FormatString("(%u more)", u32(failed.size() - shown)).c_str());
    }
    if (stopped) text.Append(FormatString("\n%u files left undone", u32(files.size() - looked)).c_str());
    ShowReportBox(stopped ? "Operation stopped" : "Operation complete", text.c_str());
}
