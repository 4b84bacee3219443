#pragma once
// A game folder's archives read on a worker thread while the program does other start-up work
// (opening its window), then opened exactly as OpenArchivesInFolder opens them: same
// archives, same order, same index, and the same events for the listeners there are (opened
// on the worker only when there are none).
//
// The worker lists folders and reads archive files (LoadArchive), and when asked also opens
// them into the index; listeners and the installed log sink are touched on the calling thread
// only, after Join. Reading takes the archives' memory from the tag database's arena and
// numbers their loads: between Start and Join nothing else may use the tag database (debug
// builds assert it).
#include <thread>

#include "codex/Archive.h"
#include "foundation/DynArray.h"
#include "foundation/String.h"

class ArchivePreload {
public:
    ArchivePreload() = default;
    ArchivePreload(const ArchivePreload&) = delete;
    ArchivePreload& operator=(const ArchivePreload&) = delete;
    // Joins, and frees the archives never opened.
    ~ArchivePreload();

    // Starts reading the archives of each folder (in the order given) on a worker thread;
    // false, with nothing started, when the thread cannot be had (OpenFolder then reads
    // the folder itself). With index the worker goes on to open what it read into the tag
    // database, folder by folder in that order, unless a tag-database listener is registered
    // (it would be told on the worker's thread): OpenFolder then only answers the counts.
    bool Start(const char* const* folders, u32 count, bool index = false);
    // Waits for the worker. The lines it logged are logged now, in order, on this thread.
    void Join();
    // After Join: whether the worker opened the folders into the tag database itself.
    bool Indexed() const { return index_; }
    // After Join: opens the archives read from the folder as OpenArchivesInFolder(folder)
    // does and answers the number opened (the worker's count when it opened them); a folder
    // not read ahead (or read already opened) is opened by OpenArchivesInFolder itself.
    u32 OpenFolder(const char* folder);

private:
    struct Folder {
        String path;
        DynArray<Archive*> archives;  // null where a file is no archive (or once indexed)
        u32 indexed;                  // archives opened into the index
        bool opened;
    };
    struct Line {
        u32 level;
        String category;
        String text;
    };
    static void Keep(void* context, u32 level, const char* category, const char* text);
    void Read();
    // Indexes an archive read for the folder and counts it; one the index cannot take is
    // left out with a line in the log.
    void IndexInto(Folder* folder, Archive* archive);

    DynArray<Folder*> folders_{};
    DynArray<Line*> lines_{};
    bool index_ = false;
    std::thread worker_;
};
