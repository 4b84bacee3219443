// The structure editor's costs beside their floors: loading and registering 300 generated
// definition files beside TinyXML's own LoadFile of the same files; building a dialog of 1,000
// items beside creating 1,000 bare text boxes, and one keystroke stored and redrawn; refilling
// a sub-struct array of 1,000 elements beside filling a list with the same rows; one keystroke
// in a tag whose array rows take their names from its collection, beside the same keystroke
// with the collection held elsewhere and with no collection at all. Headless through the fake
// OS backend.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/BenchMain.h"
#include "bench/BenchScratch.h"
#include "bench/BenchSupport.h"
#include "codex/Codex.h"
#include "codex/CoreTag.h"
#include "codex/LocalFolder.h"
#include "codex/TagGroups.h"
#include "codex/TagHeader.h"
#include "collection/Collection.h"
#include "collection/Sequence.h"
#include "foundation/PrefStore.h"
#include "foundation/String.h"
#include "gui/ListWindow.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "platform/OsKeys.h"
#include "gui/core/Font.h"
#include "tagedit/MemberControl.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/SubStructArrayEdit.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"

namespace {

void Setup()
{
    StartHeadlessWindowSystem();
    UseSyntheticBenchFont();
}

std::string g_folder;

// 300 files, each one struct of 12 members and its layout.
const std::string& DefinitionFolder()
{
    if (!g_folder.empty()) return g_folder;
    g_folder = BenchScratchFolder();
    for (int i = 0; i < 300; ++i) {
        std::string xml = "<tavikxmlfile><struct name=\"s" + std::to_string(i) + "\">";
        std::string layout = "<structedit struct=\"s" + std::to_string(i) + "\" caption=\"S\"><frame text=\"F\">";
        for (int m = 0; m < 12; ++m) {
            xml += "<short_world name=\"m" + std::to_string(m) + "\" count=\"2\"/>";
            layout += "<item target=\"m" + std::to_string(m) + "\"/>";
        }
        xml += "</struct>" + layout + "</frame></structedit></tavikxmlfile>\n";
        FILE* f = fopen((g_folder + "/d" + std::to_string(i) + ".xml").c_str(), "wb");
        fwrite(xml.data(), 1, xml.size(), f);
        fclose(f);
    }
    return g_folder;
}

void BM_TinyXmlLoadFiles(benchmark::State& state)
{
    const std::string& folder = DefinitionFolder();
    for (auto _ : state) {
        for (int i = 0; i < 300; ++i) {
            TiXmlDocument doc((folder + "/d" + std::to_string(i) + ".xml").c_str());
            benchmark::DoNotOptimize(doc.LoadFile());
        }
    }
}
BENCHMARK(BM_TinyXmlLoadFiles)->Unit(benchmark::kMillisecond);

void BM_LoadAndRegisterDefinitions(benchmark::State& state)
{
    const std::string& folder = DefinitionFolder();
    for (auto _ : state) {
        LoadXmlDefinitions(folder.c_str());
        RegisterStructEditors();
    }
    if (StructDefinitions().Count() != 300) state.SkipWithError("not every definition loaded");
    StructDefinitions().Clear();
    FreeXmlDefinitions();
}
BENCHMARK(BM_LoadAndRegisterDefinitions)->Unit(benchmark::kMillisecond);

void LoadText(const std::string& xml)
{
    FreeXmlDefinitions();
    LoadXmlDefinitionText(xml.c_str(), "bench.xml");
    StructDefinitions().Clear();
    StructDefinitions().Load();
    CollectStructEditDefinitions();
}

void LoadThousandItems()
{
    std::string xml = "<tavikxmlfile><struct name=\"rec\"><short name=\"v\" count=\"1000\"/></struct>"
                      "<structedit struct=\"rec\" layout=\"table\">";
    for (int r = 0; r < 100; ++r) {
        xml += "<row>";
        for (int c = 0; c < 10; ++c) xml += "<item target=\"v\" index=\"" + std::to_string(r * 10 + c) + "\"/>";
        xml += "</row>";
    }
    LoadText(xml + "</structedit></tavikxmlfile>");
}

void BM_BareTextBoxes1000(benchmark::State& state)
{
    Setup();
    for (auto _ : state) {
        Window* parent = new Window(WF_VISIBLE, WindowSystem::GetLayerRoot(0));
        for (int i = 0; i < 1000; ++i) {
            TextBox* box = new TextBox(2, parent);
            box->SetSize(64, 16);
            box->SetInt(i);
            box->MoveTo((i % 10) * 68, (i / 10) * 17);
        }
        parent->Close();
        WindowSystem::ProcessDeferredDeletes();
    }
}
BENCHMARK(BM_BareTextBoxes1000)->Unit(benchmark::kMillisecond);

void BM_BuildUI1000Items(benchmark::State& state)
{
    Setup();
    LoadThousandItems();
    for (auto _ : state) {
        StructEditor* editor = new StructEditor(StructDefinitions().Find("rec"));
        editor->SetParent(WindowSystem::GetLayerRoot(0));
        if (!editor->BuildUI()) state.SkipWithError("no layout");
        editor->Close();
        WindowSystem::ProcessDeferredDeletes();
    }
    StructDefinitions().Clear();
    FreeXmlDefinitions();
}
BENCHMARK(BM_BuildUI1000Items)->Unit(benchmark::kMillisecond);

// One keystroke into a field of the 1,000-item dialog: stored into the record and the frame
// drawn. The keys are routed to the focus as the window system routes the OS's keys: the box's
// TypeChar alone would edit the text without telling its listener, and nothing would be stored.
void BM_KeystrokeStoredAndDrawn(benchmark::State& state)
{
    Setup();
    LoadThousandItems();
    StructEditor* editor = new StructEditor(StructDefinitions().Find("rec"));
    editor->SetParent(WindowSystem::GetLayerRoot(0));
    editor->SetFlags(editor->GetFlags() | WF_VISIBLE);
    editor->BuildUI();
    MemberControl* field = editor->ControlAt(500);
    TextBox* box = static_cast<TextBox*>(field->GetControl());
    Window::SetFocus(box, FOCUS_PROGRAM);
    box->SetText("77");
    box->SetCursorAt(0, 2);
    s32 stored = editor->ReadSigned(field->GetMember(), field->GetIndex());
    Event digit = {{'7', LIBACTION_PRESS, 0, 0, 0, 0}, EVENT_CHAR};
    Event backspace = {{KEY_BACKSPACE, LIBACTION_PRESS, 0, 0, 0, 0}, EVENT_KEY};
    u32 n = 0;
    for (auto _ : state) {
        if (n++ & 1)
            WindowSystem::DefaultEventHook(EVENT_KEY, &backspace);
        else
            WindowSystem::DefaultEventHook(EVENT_CHAR, &digit);
        WindowSystem::RenderFrame();
        const s32 now = editor->ReadSigned(field->GetMember(), field->GetIndex());
        if (now == stored) {
            state.SkipWithError("a keystroke stored nothing");
            break;
        }
        stored = now;
    }
    editor->Close();
    WindowSystem::ProcessDeferredDeletes();
    StructDefinitions().Clear();
    FreeXmlDefinitions();
}
BENCHMARK(BM_KeystrokeStoredAndDrawn)->Unit(benchmark::kMicrosecond);

void BM_ListWindowRows1000(benchmark::State& state)
{
    Setup();
    ListWindow* list = new ListWindow(0, 0x113, WindowSystem::GetLayerRoot(0));
    list->SetSize(200, 144);
    for (auto _ : state) {
        list->Clear();
        for (u32 i = 0; i < 1000; ++i) {
            char name[32];
            snprintf(name, sizeof name, "Sequence #%u", i + 1);
            list->AddItem(nullptr, 0, LIF_TEXT, reinterpret_cast<void*>(uintptr_t(i)), name);
        }
    }
    list->Close();
    WindowSystem::ProcessDeferredDeletes();
}
BENCHMARK(BM_ListWindowRows1000)->Unit(benchmark::kMillisecond);

void BM_SubStructArrayRefresh1000(benchmark::State& state)
{
    Setup();
    LoadText("<tavikxmlfile><struct name=\"el\"><sequence_index name=\"seq\"/></struct>"
             "<struct name=\"rec\"><substruct name=\"arr\" struct=\"el\" count=\"1000\"/></struct>"
             "<structedit struct=\"rec\"><item target=\"arr\" text_target=\"seq\"/></structedit></tavikxmlfile>");
    StructEditor* editor = new StructEditor(StructDefinitions().Find("rec"));
    editor->SetParent(WindowSystem::GetLayerRoot(0));
    editor->BuildUI();
    SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(editor->ControlAt(0)->GetControl());
    for (auto _ : state) arr->Refresh();
    if (arr->GetList()->GetItemCount() != 1000) state.SkipWithError("rows missing");
    editor->Close();
    WindowSystem::ProcessDeferredDeletes();
    StructDefinitions().Clear();
    FreeXmlDefinitions();
}
BENCHMARK(BM_SubStructArrayRefresh1000)->Unit(benchmark::kMillisecond);

// A 'unit' tag whose 64 moves are listed by the name of their sequence: the sequence index
// of a move names a sequence of the collection that the tag's 'core' tag names. The tags are
// local tag files of a database on a scratch game folder, opened as the program opens them.
const char* kSequenceNames[] = {"Idle", "Walk", "Run", "Attack", "Flinch", "Die", "Jump", "Turn"};
constexpr u32 kSequenceCount = 8;
constexpr u32 kMoveCount = 64;
const u32 kUnitGroup = FourCC("unit");
const u32 kCoreId = FourCC("figr");
const u32 kCollectionId = FourCC("fig0");
const u32 kNamedUnit = FourCC("knot");  // its rows named through the 'core' tag
const u32 kBareUnit = FourCC("bare");   // its 'core' member names no tag: rows "Sequence #n"
std::string g_gameRoot;

// A local tag file: the 64-byte header, then what `data` writes from offset 64 on (the size
// is where it leaves the stream; it may set the header's user word and version).
template <class WriteData>
void WriteLocalTagFile(u32 group, u32 id, const char* name, WriteData&& data)
{
    const String folder = GetGroupFolderPath((g_gameRoot + "local").c_str(), group);
    std::filesystem::create_directories(folder.c_str());
    const std::string path = std::string(folder.c_str()) + "/" + name;
    TagHeader h = {};
    h.identifier = 0xFFFF;
    strncpy(h.name, name, kTagNameLength);
    h.group = group;
    h.tag = id;
    h.offset = kTagHeaderSize;
    h.version = 1;
    h.foundation_index = h.owner_index = 0xFF;
    h.game = kTagSignature;
    FILE* f = fopen(path.c_str(), "w+b");
    if (!f || fseeko(f, kTagHeaderSize, SEEK_SET) != 0 || !data(f, &h)) abort();
    h.size = u32(ftello(f) - kTagHeaderSize);
    rewind(f);
    if (!WriteTagHeaders(&h, 1, f) || fclose(f) != 0) abort();
}

// The collection: the named sequences, each 8 views of 16 frames over 32 small bitmaps,
// so that the file holds what a collection of a figure holds besides the names.
bool WriteFigureCollection(FILE* f, TagHeader* h)
{
    Collection c;
    ColorTableEntry colors[256] = {};
    for (u32 i = 0; i < 256; ++i) colors[i].red = colors[i].green = colors[i].blue = u8(i);
    c.SetColorTable(colors, 256);
    u8 pixels[32 * 32 * 2];
    for (u32 b = 0; b < 32; ++b) {
        for (u32 p = 0; p < 32 * 32; ++p) {
            pixels[p * 2] = 255;
            pixels[p * 2 + 1] = u8(2 + (p + b * 7) % 250);
        }
        char name[16];
        snprintf(name, sizeof name, "frame %u", b);
        if (!c.AddBitmap(name, 0, pixels, 32, 32, 2, nullptr)) return false;
    }
    for (u32 s = 0, n = 0; s < kSequenceCount; ++s) {
        Sequence* q = c.AddSequence(kSequenceNames[s]);
        q->Resize(8, 16);
        for (u32 frame = 0; frame < 16; ++frame)
            for (u32 view = 0; view < 8; ++view) q->GetFrameView(frame, view).bitmap = c.GetBitmap(n++ % 32);
    }
    return c.Write(f, h) != 0;
}

// Move i plays sequence i % 8; the unit's speed is 77, a two-digit value to type after.
bool WriteUnit(FILE* f, u32 coreId)
{
    StructDef* def = StructDefinitions().Find("unit");
    StructMember* moves = def ? def->FindMember("moves") : nullptr;
    if (!moves || !moves->nested) return false;
    StructData unit(def);
    const s16 speed = 77;
    memcpy(unit.GetMemberPointer(def->FindMember("collection")), &coreId, 4);
    memcpy(unit.GetMemberPointer(def->FindMember("speed")), &speed, 2);
    StructMember* sequence = moves->nested->FindMember("sequence");
    for (u32 i = 0; i < kMoveCount; ++i) {
        StructData move(moves->nested, unit.GetMemberPointer(moves) + i * moves->nested->GetSize());
        const u16 index = u16(i % kSequenceCount);
        memcpy(move.GetMemberPointer(sequence), &index, 2);
    }
    return unit.Write(f) == def->GetSize();
}

// The definitions registered as the program registers its own, and the tags written once;
// the database is (re)started on the game folder for each benchmark.
void SequenceSetup()
{
    Setup();
    // Editors keep to the screen when shown: the screen needs its size.
    WindowSystem::OnWindowResize(1280, 1024);
    FreeXmlDefinitions();
    LoadXmlDefinitionText(
        "<tavikxmlfile><struct name=\"move\"><sequence_index name=\"sequence\"/><short name=\"weight\"/></struct>"
        "<struct name=\"unit\"><tag name=\"collection\" group=\"core\"/><short name=\"speed\"/>"
        "<substruct name=\"moves\" struct=\"move\" count=\"64\"/></struct>"
        "<structedit struct=\"unit\" caption=\"Unit\"><item target=\"collection\"/><item target=\"speed\"/>"
        "<item target=\"moves\" text_target=\"sequence\"/></structedit></tavikxmlfile>",
        "bench.xml");
    StructDefinitions().Clear();
    RegisterStructEditors();
    if (g_gameRoot.empty()) {
        g_gameRoot = BenchScratchFolder() + "/game/";
        WriteLocalTagFile(FourCC(".256"), kCollectionId, "Figure", WriteFigureCollection);
        WriteLocalTagFile(FourCC("core"), kCoreId, "Figure", [](FILE* f, TagHeader*) {
            CoreTagData core = {};
            core.collection = kCollectionId;
            return WriteCoreTag(&core, f) == 1;
        });
        WriteLocalTagFile(kUnitGroup, kNamedUnit, "Knight", [](FILE* f, TagHeader*) { return WriteUnit(f, kCoreId); });
        WriteLocalTagFile(kUnitGroup, kBareUnit, "Bare", [](FILE* f, TagHeader*) { return WriteUnit(f, kNoTagId); });
    }
    SetVornPath(g_gameRoot.c_str());
    if (!SetLocalFolder((g_gameRoot + "local").c_str())) abort();
}

void SequenceTeardown()
{
    SetTagGroupHandler(kUnitGroup, nullptr);
    ClearCollectionCache();
    StructDefinitions().Clear();
    FreeXmlDefinitions();
}

// Read system calls and bytes read by the process so far (zero where the kernel does not
// tell): what the keystrokes take from the files, without a hook in the program.
struct ReadCounts {
    double calls = 0, bytes = 0;
};
ReadCounts ProcessReads()
{
    ReadCounts r;
    if (FILE* f = fopen("/proc/self/io", "r")) {
        char line[64];
        unsigned long long v = 0;
        while (fgets(line, sizeof line, f)) {
            if (sscanf(line, "syscr: %llu", &v) == 1) r.calls = double(v);
            if (sscanf(line, "rchar: %llu", &v) == 1) r.bytes = double(v);
        }
        fclose(f);
    }
    return r;
}

MemberControl* ListenerFor(StructEditor* editor, const char* name)
{
    for (u32 i = 0; i < editor->ControlCount(); ++i)
        if (editor->ControlAt(i)->GetMember() && editor->ControlAt(i)->GetMember()->name == name) return editor->ControlAt(i);
    return nullptr;
}

// Whether the array lists every move, row i named as its sequence is (or "Sequence #n"
// without a collection).
bool ListsEveryMove(SubStructArrayEdit* array, bool named)
{
    if (array->GetList()->GetItemCount() != kMoveCount) return false;
    u32 i = 0;
    for (ListItem* item = array->GetList()->GetFirstItem(); item; item = item->next, ++i) {
        char unnamed[32];
        snprintf(unnamed, sizeof unnamed, "Sequence #%u", i + 1);
        const char* want = named ? kSequenceNames[i % kSequenceCount] : unnamed;
        if (!item->text || strcmp(item->text, want) != 0 || uintptr_t(item->userData) != i) return false;
    }
    return i == kMoveCount;
}

// One keystroke into the unit's speed field, alternately a digit typed after "77" and taken
// back, so that each one stores a new value and the whole editor shows the record again.
// 0: the collection is held by no one (the array reads it for itself); 1: another holder
// keeps it in the cache (an open sequence picker, another editor); 2: the unit names no
// 'core' tag, so the rows need no file.
void BM_KeystrokeWithSequenceArray64(benchmark::State& state)
{
    SequenceSetup();
    const bool named = state.range(0) != 2;
    const bool held = state.range(0) == 1;
    if (held && !AcquireCollection(kCollectionId)) state.SkipWithError("the collection could not be read");
    TagEntry* entry = FindTag(kUnitGroup, named ? kNamedUnit : kBareUnit);
    TagStructEdit* tagEditor = entry ? static_cast<TagStructEdit*>(OpenTagEditor(entry)) : nullptr;
    StructEditor* editor = tagEditor ? tagEditor->GetEditor() : nullptr;
    MemberControl* speed = editor ? ListenerFor(editor, "speed") : nullptr;
    MemberControl* moves = editor ? ListenerFor(editor, "moves") : nullptr;
    if (!speed || !moves || strcmp(moves->GetControl()->GetClassName(), "SubStructArrayEdit") != 0) {
        state.SkipWithError("the unit's editor did not open with its speed field and move list");
    } else if (!ListsEveryMove(static_cast<SubStructArrayEdit*>(moves->GetControl()), named)) {
        state.SkipWithError("the move list does not name its 64 rows by their sequences");
    } else {
        TextBox* box = static_cast<TextBox*>(speed->GetControl());
        Window::SetFocus(box, FOCUS_PROGRAM);
        box->SetCursorAt(0, 2);
        s32 stored = editor->ReadSigned(speed->GetMember(), 0);
        u32 n = 0;
        const ReadCounts before = ProcessReads();
        // Routed to the focus as the window system routes the OS's keys: the box's TypeChar or
        // Backspace alone would edit the text without telling the listener.
        Event digit = {{'7', LIBACTION_PRESS, 0, 0, 0, 0}, EVENT_CHAR};
        Event backspace = {{KEY_BACKSPACE, LIBACTION_PRESS, 0, 0, 0, 0}, EVENT_KEY};
        for (auto _ : state) {
            if (n++ & 1)
                WindowSystem::DefaultEventHook(EVENT_KEY, &backspace);
            else
                WindowSystem::DefaultEventHook(EVENT_CHAR, &digit);
            const s32 now = editor->ReadSigned(speed->GetMember(), 0);
            if (now == stored) {
                state.SkipWithError("a keystroke stored nothing");
                break;
            }
            stored = now;
        }
        const ReadCounts after = ProcessReads();
        state.counters["reads"] = benchmark::Counter(after.calls - before.calls, benchmark::Counter::kAvgIterations);
        state.counters["bytes_read"] =
            benchmark::Counter(after.bytes - before.bytes, benchmark::Counter::kAvgIterations);
        if (!ListsEveryMove(static_cast<SubStructArrayEdit*>(moves->GetControl()), named))
            state.SkipWithError("the move list lost its rows while typing");
    }
    if (tagEditor) {
        // The typing is thrown away: no "Save?" box in a headless run.
        tagEditor->SetModified(0);
        tagEditor->Close();
        WindowSystem::ProcessDeferredDeletes();
    }
    if (held) ReleaseCollection(kCollectionId);
    SequenceTeardown();
}
BENCHMARK(BM_KeystrokeWithSequenceArray64)
    ->ArgName("source")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

TAVIK_BENCHMARK_MAIN();
