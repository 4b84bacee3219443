/*
 * Wraps the collection's image import and export in checks that report each failure in one modal
 * error box, naming the file by FileNameOfPath. The private LoadImageFile is the shared first step
 * of the paletted and greyscale checks and of ImportBitmapFile; the checks then test the loaded
 * image's format. ImportBitmapFile calls ImportImage up to twice, and only the second call, made
 * after the user agrees, may replace the colour table. ExportBitmapFiles asks one question about
 * files already on disk, writes what it can and gathers the rest into a single report. The two
 * dialog functions wrap the platform multi-file open dialog.
 */
#include "collection/ui/ImageFileDialogs.h"

#include <sys/stat.h>

#include <cstring>

#include "collection/BitmapExport.h"
#include "collection/BitmapFileNames.h"
#include "collection/ImageImport.h"
#include "foundation/PrefStore.h"
#include "gui/MessageBox.h"
#include "gui/ReplaceQuestion.h"
#include "platform/FileDialogs.h"

namespace {

// Sniffs and loads; shows the first two messages of the checks. 1 when the pixels are there.
int LoadImageFile(FileRecord& file)
{
    // name points into file.path, so it stays valid only while the record's path is unchanged.
    const char* name = FileNameOfPath(file.path.c_str());
    // Sniff runs on every call, even for a record that is already loaded; a failed sniff and a
    // non-image kind get the same format message.
    if (!file.Sniff() || file.kind != kFileKindImage) {
        ShowErrorBox("'%s': The file is not of the right format.", name);
        return 0;
    }
    // Load is skipped for a loaded record, so checking the same record twice reads its pixels
    // once.
    if (!file.loaded && !file.Load()) {
        ShowErrorBox("'%s': An error occurred while reading the image data.", name);
        return 0;
    }
    return 1;
}

}  // namespace

const char* FileNameOfPath(const char* path)
{
    // Examples: "dir/sub/a.png" gives "a.png", and "a.png" with no slash gives the whole path; the
    // result points into the argument, not into a copy.
    if (!path) return "";
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int CheckPalettedImageFile(FileRecord& file)
{
    if (!LoadImageFile(file)) return 0;
    // Either an indexed image or a grey-ramp image passes; every other loaded format gets the
    // paletted message.
    if (file.image.format == kImageIndexed || IsGreyRampImage(file.image)) return 1;
    ShowErrorBox("'%s': The image is not 8-bit paletted.", FileNameOfPath(file.path.c_str()));
    return 0;
}

int CheckGreyscaleImageFile(FileRecord& file)
{
    if (!LoadImageFile(file)) return 0;
    // Only kImageAlpha passes, so an indexed file fails here even when CheckPalettedImageFile
    // would accept it as a grey ramp.
    if (file.image.format == kImageAlpha) return 1;
    ShowErrorBox("'%s': The image is not 8-bit greyscale.", FileNameOfPath(file.path.c_str()));
    return 0;
}

CollectionBitmap* ImportBitmapFile(Collection& collection, FileRecord& file, CollectionBitmap* replace)
{
    // The record's image shares its storage with a tag header: only a loaded image is read.
    if (!LoadImageFile(file)) return nullptr;
    char name[64];
    BitmapNameFromPath(file.path.c_str(), name);
    u32 failure = kImportOk;
    // The first attempt passes false, so the colour table never changes without the question
    // below; failure tells why when null comes back.
    CollectionBitmap* b = collection.ImportImage(file.image, name, replace, false, &failure);
    if (b) return b;
    const char* fileName = FileNameOfPath(file.path.c_str());
    // Only colours that do not fit are a question; anything else is said as it is.
    if (failure != kImportColours) {
        ShowErrorBox(failure == kImportTooLarge   ? "'%s': The image is too large for a bitmap."
                     : failure == kImportNoMemory ? "'%s': There is not enough memory to import the image."
                                                  : "'%s': The image could not be converted.",
                     fileName);
        return nullptr;
    }
    String question = FormatErrorText("'%s': The image is not compatible with the existing color table.\n"
                                      "Would you like to replace the color table in the tag with the one in the file?",
                                      fileName);
    // Button 0 is "Replace"; any other answer returns null, and the collection is left as the
    // first attempt left it.
    if (ShowMessageBoxDefault(nullptr, question.c_str(), 1, "Replace", "Cancel", nullptr) != 0) return nullptr;
    // The second attempt passes true, allowing the file's colour table to take the place of the
    // collection's.
    b = collection.ImportImage(file.image, name, replace, true, &failure);
    // Of the second attempt's failures, only out of memory gets its own message; every other one
    // is reported as the colour table not being replaced.
    if (!b && failure == kImportNoMemory) ShowErrorBox("'%s': There is not enough memory to import the image.", fileName);
    else if (!b) ShowErrorBox("'%s': The color table could not be replaced.", fileName);
    return b;
}

int ApplyAlphaMaskFile(Collection&, CollectionBitmap& bitmap, FileRecord& file)
{
    if (!CheckGreyscaleImageFile(file)) return 0;
    // Every false from SetAlphaFromImage is reported as a size mismatch, e.g. "Found: 32 x 32.
    // Expected: 64 x 32."
    if (bitmap.SetAlphaFromImage(file.image)) return 1;
    ShowErrorBox("'%s': The alpha mask must have the same dimensions as the image. Found: %d x %d. Expected: %d x %d.",
                 FileNameOfPath(file.path.c_str()), int(file.image.width), int(file.image.height), int(bitmap.width),
                 int(bitmap.height));
    return 0;
}

int ExportBitmapFile(const Collection& collection, const CollectionBitmap& bitmap, FileRecord& file, bool alpha)
{
    const char* name = FileNameOfPath(file.path.c_str());
    // Only bitmaps with 2 bytes per pixel are exported; any other size gets the true-colour
    // message and nothing is written.
    if (bitmap.bytesPerPixel != 2) {
        ShowErrorBox("'%s': True-color bitmaps cannot be exported as 8-bit images.", name);
        return 0;
    }
    int ok = alpha ? ExportBitmapAlphaToImage(collection, bitmap, file) : ExportBitmapToImage(collection, bitmap, file);
    if (!ok) ShowErrorBox("'%s': The image could not be saved.", name);
    return ok;
}

u32 ExportBitmapFiles(const Collection& collection, const CollectionBitmap* const* bitmaps,
                      const std::vector<std::string>& paths, u32 format, bool alpha)
{
    // An earlier export, perhaps edited since, is not written over unasked: one question for
    // the files that would be replaced (the export goes to one folder).
    std::vector<bool> exists(paths.size());
    ScopedDynArray<String> existing;
    String folder;
    for (size_t i = 0; i < paths.size(); ++i) {
        struct stat st;
        // A folder in the way is no file to replace: its write fails and is reported.
        if (bitmaps[i]->bytesPerPixel != 2 || stat(paths[i].c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        exists[i] = true;
        existing.Push(String(FileNameOfPath(paths[i].c_str())));
        if (folder.IsEmpty()) {
            // Up to the last '/', which goes too unless it is the root.
            const u32 upTo = u32(FileNameOfPath(paths[i].c_str()) - paths[i].c_str());
            // Worked example: for "/a/b/c.png" the name starts at offset 5, so the folder is the
            // first 4 characters, "/a/b"; for "/c.png" the offset is 1 and the folder stays "/".
            folder.Set(paths[i].c_str(), upTo > 1 ? upTo - 1 : upTo);
        }
    }
    // The last argument is true when more than one path is exported.
    const int answer = AskToReplaceFiles(existing, folder.c_str(), paths.size() > 1);
    if (answer == kCancelReplace) return 0;

    std::vector<const char*> trueColour, notSaved;
    u32 written = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const CollectionBitmap& bitmap = *bitmaps[i];
        if (bitmap.bytesPerPixel != 2) {
            trueColour.push_back(bitmap.name);
            continue;
        }
        // With kSkipExistingFiles, files found by stat are left alone and not counted; other
        // answers write over them.
        if (exists[i] && answer == kSkipExistingFiles) continue;
        // A fresh record for each path gets its kind and format set here, since no file is
        // sniffed.
        FileRecord file(paths[i].c_str());
        file.kind = kFileKindImage;
        file.format = format;
        const int ok = alpha ? ExportBitmapAlphaToImage(collection, bitmap, file)
                             : ExportBitmapToImage(collection, bitmap, file);
        if (ok) ++written;
        else notSaved.push_back(FileNameOfPath(paths[i].c_str()));
    }
    // No box when every bitmap was written or skipped; written counts only files that were
    // actually saved.
    if (trueColour.empty() && notSaved.empty()) return written;
    String text, line;
    if (!trueColour.empty()) {
        NamesListText("True-color bitmaps cannot be exported as 8-bit images. Not exported: ", trueColour.data(),
                      u32(trueColour.size()), &text);
    }
    if (!notSaved.empty()) {
        NamesListText("The images could not be saved: ", notSaved.data(), u32(notSaved.size()), &line);
        // A newline separates the two reasons when both apply.
        if (!text.IsEmpty()) text.Append("\n");
        text.Append(line.c_str());
    }
    ShowReportBox("Error", text.c_str());
    return written;
}

int OpenMultipleImagesDialog(const char* title, DynArray<FileRecord*>* files)
{
    // No dialog options are passed.
    return OpenMultipleFilesDialog(title, nullptr, files, kFileKindImage, nullptr);
}

int ImportBitmapsDialog(const char* title, DynArray<FileRecord*>* files, u32* mode)
{
    u32 stored;
    // The caller must set *mode first, because it is the preselected choice whenever no preference
    // is stored.
    if (GetPrefInt(kBitmapImportMappingModeKey, &stored)) *mode = stored;
    ScopedDynArray<DialogOption> options;
    AddDialogOption(&options, "Replace:", s32(*mode), "By Order", u32(kMapByOrder), "By Name", u32(kMapByName),
                    nullptr);
    int ok = OpenMultipleFilesDialog(title, nullptr, files, kFileKindImage, &options);
    if (ok) {
        *mode = GetDialogOptionValue(&options, 0);
        SetPrefInt(kBitmapImportMappingModeKey, *mode);
    }
    return ok;
}
