/*
 * Reads the archive files of the given folders on a worker thread and later hands them to the tag
 * index, either on the worker itself or in OpenFolder on the calling thread. Start records the
 * normalised folders and launches Read, which loads each listed file into its folder's slot list
 * and routes its log lines through Keep into lines_. Join waits for the worker, ends the preload
 * state and replays those lines. Each preloaded folder is opened once; any later or unknown folder
 * goes to OpenArchivesInFolder.
 */
#include "codex/ArchivePreload.h"

#include <cstring>
#include <system_error>

#include "codex/CodexState.h"
#include "foundation/Files.h"
#include "foundation/Log.h"

ArchivePreload::~ArchivePreload()
{
    // Joining first means the worker no longer touches folders_; archives still held here were
    // never indexed, so this object frees them.
    Join();
    for (Folder* folder : folders_) {
        for (Archive* archive : folder->archives) FreeArchive(archive);
        folder->archives.Free();
        delete folder;
    }
    folders_.Free();
}

bool ArchivePreload::Start(const char* const* folders, u32 count, bool index)
{
    if (worker_.joinable()) return false;
    // Indexing on the worker is allowed only without listeners, since event 6 would otherwise
    // reach them on the worker's thread.
    index_ = index && !HasCodexListeners();
    for (u32 i = 0; i < count; ++i) {
        Folder* folder = new Folder();
        folder->path = folders[i];
        NormalizeFolderPath(folder->path);
        folders_.Push(folder);
    }
    BeginCodexPreload();
    try {
        worker_ = std::thread(&ArchivePreload::Read, this);
    } catch (const std::system_error&) {
        // Undoes BeginCodexPreload; otherwise only Join ends the preload, and only after a worker
        // ran.
        EndCodexPreload();
        for (Folder* folder : folders_) delete folder;
        folders_.Free();
        return false;
    }
    return true;
}

void ArchivePreload::Keep(void* context, u32 level, const char* category, const char* text)
{
    Line* line = new Line();
    line->level = level;
    line->category = category;
    line->text = text;
    static_cast<ArchivePreload*>(context)->lines_.Push(line);
}

void ArchivePreload::Read()
{
    EnterCodexPreloadWorker();
    // Until Join's join only the worker pushes to lines_.
    SetThreadLogSink(Keep, this);
    for (Folder* folder : folders_) {
        ScopedDynArray<String> paths;
        ListArchiveFiles(folder->path.c_str(), &paths);
        String why;
        for (const String& path : paths) {
            bool damaged = false;
            Archive* archive = LoadArchive(path.c_str(), &why, &damaged);
            if (!archive) LogArchiveLeftOut(path.c_str(), why.c_str(), damaged);
            // Failed loads are pushed as null too, so slots follow the listed file order.
            folder->archives.Push(archive);
        }
    }
    if (index_) {
        for (Folder* folder : folders_)
            for (Archive*& archive : folder->archives) {
                if (archive) IndexInto(folder, archive);
                archive = nullptr;  // the index owns it now, or it was freed
            }
    }
    SetThreadLogSink(nullptr, nullptr);
}

void ArchivePreload::IndexInto(Folder* folder, Archive* archive)
{
    // Its path first: the index frees an archive it cannot take.
    const String path = archive->path;
    if (IndexLoadedArchive(archive))
        ++folder->indexed;
    else
        LogArchiveLeftOut(path.c_str(), "the tag database could not take its tags", true);
}

void ArchivePreload::Join()
{
    if (!worker_.joinable()) return;
    worker_.join();
    EndCodexPreload();
    for (Line* line : lines_) {
        LogMessage(line->level, line->category.c_str(), "%s", line->text.c_str());
        delete line;
    }
    lines_.Free();
}

u32 ArchivePreload::OpenFolder(const char* path)
{
    Join();
    String wanted(path);
    NormalizeFolderPath(wanted);
    for (Folder* folder : folders_) {
        if (folder->opened || strcmp(folder->path.c_str(), wanted.c_str()) != 0) continue;
        folder->opened = true;
        // The worker indexed this folder already, so only its count is answered.
        if (index_) return folder->indexed;
        for (Archive*& archive : folder->archives) {
            if (archive) IndexInto(folder, archive);
            archive = nullptr;  // the index owns it now, or it was freed
        }
        return folder->indexed;
    }
    // Reached for a folder never read ahead or already opened.
    return OpenArchivesInFolder(path);
}
