// The run of one structure exploration: the game folder and window system, the step hook
// that scripts the user's actions and answers boxes, and the model kept beside the editor.
// The actions and their effect on the model are in ExploreActions.cpp, the checks in
// ExploreChecks.cpp.
#include "tests/explore/struct/ExploreRun.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Shell.h"
#include "app/TagEditors.h"
#include "codex/Archive.h"
#include "codex/Codex.h"
#include "codex/LocalFolder.h"
#include "foundation/Log.h"
#include "foundation/PrefStore.h"
#include "gui/Button.h"
#include "gui/MessageBox.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "gui/core/Font.h"
#include "platform/Os.h"
#include "platform/OsFake.h"
#include "platform/OsKeys.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructEditor.h"
#include "tagedit/TagEdit.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"
#include "tests/common/TestDirs.h"
#include "tests/gui/MessageBoxSupport.h"

namespace fs = std::filesystem;

namespace xstruct {

namespace {

ExploreRun* g_run;
void* volatile g_plantedLeak;  // the block a planted leak drops

void QuietLog(void*, u32, const char*, const char*) {}

// The synthetic font of the text-box tests: every character 6 px, lines of 12.
Font* MakeFont()
{
    Font* f = NewFont();
    f->header[kFontAscent] = 10;
    f->header[kFontLineHeight] = 12;
    f->header[kFontTabWidth] = 4;
    for (u32 s = 0; s < kFontStyleCount; ++s) {
        f->styles[s].header[3] = (s <= 1) ? 1 : 0;
        for (u32 c = 0; c < kFontGlyphCount; ++c) {
            Glyph& g = f->styles[s].glyphs[c];
            memset(g.advances, 6, sizeof(g.advances));
            g.width = 4;
            g.height = 8;
            g.xOffset = 1;
            g.yOffset = -8;
        }
    }
    return f;
}

}  // namespace

std::string Act::Text() const
{
    std::ostringstream s;
    s << verb << ':' << depth << ':' << item << ':' << arg << ':' << text;
    return s.str();
}

bool Act::Parse(const std::string& line, Act* out)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        const size_t colon = line.find(':', start);
        if (colon == std::string::npos) return false;
        parts.push_back(line.substr(start, colon - start));
        start = colon + 1;
    }
    out->verb = parts[0];
    out->depth = atoi(parts[1].c_str());
    out->item = atoi(parts[2].c_str());
    out->arg = atoi(parts[3].c_str());
    out->text = line.substr(start);
    return !out->verb.empty();
}

ExploreRun::ExploreRun(const RunOptions& o) : options(o), random(o.seed) {}

ExploreRun::~ExploreRun()
{
    if (trail) fclose(trail);
    if (started) {
        WindowSystem::DestroyRootWindow();
        CloseCodex();
        ClearCollectionCache();
        WindowSystem::Reset();
        WindowSystem::SetDefaultFont(nullptr);
        OsResetState();
        SetLogSink(nullptr, nullptr);
    }
    if (font) FreeFont(font);
    if (!root.empty()) {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
}

bool ExploreRun::SetUp(const std::string& definitionsFile)
{
    if (!options.trail.empty()) trail = fopen(options.trail.c_str(), "w");
    std::ifstream in(definitionsFile);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!in || !defs.Load(text.str(), &error)) {
        Fail("setup", "the definitions " + definitionsFile + " do not load: " + error);
        return false;
    }
    std::error_code ec;
    if (!options.trail.empty()) {
        // A child's folder is named after its trail, so that the parent removes it also after
        // a run that died before it could.
        root = options.trail + ".game";
        fs::remove_all(root, ec);
        if (!fs::create_directory(root, ec)) return false;
    } else {
        char pattern[] = "/tmp/tavik-explore-struct-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        root = pattern;
    }
    fs::create_directories(root + "/game/local", ec);
    fs::create_directories(root + "/res", ec);
    // The run's res/ holds the exploration's definitions beside the shipped ones.
    for (auto it = fs::directory_iterator(fs::path(TestBinaryDir()) / "res", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".xml") fs::copy_file(it->path(), root + "/res/" + it->path().filename().string(), ec);
    fs::copy_file(definitionsFile, root + "/res/explore_struct.xml", fs::copy_options::overwrite_existing, ec);
    MakeWorld(defs, &world);
    file = world.record;
    SetLogSink(&QuietLog, nullptr);
    OsUseFakeBackend();
    OsInit();
    OsOpenWindow(1600, 1200, 0, 0);
    FakeOsSetStepBudget(0, nullptr);
    font = MakeFont();
    WindowSystem::Reset();
    WindowSystem::SetMetrics(WindowMetrics{4, 1, 22, 16, 14});
    WindowSystem::SetDefaultFont(font);
    WindowSystem::SetStepHook(&ExploreRun::Hook);
    WindowSystem::Init();
    WindowSystem::InstallCallbacks();
    WindowSystem::SetRunning(1);
    started = true;
    g_run = this;
    SetVornPath((root + "/game/").c_str());
    if (!WriteWorld(world, root + "/game/local")) {
        Fail("setup", "the run's tags could not be written");
        return false;
    }
    if (!SetLocalFolder((root + "/game/local").c_str())) {
        Fail("setup", "the local folder does not open");
        return false;
    }
    ActivateDefaultArchives();
    LoadXmlDefinitions((root + "/res").c_str());
    // The collections' own editor saves them while the structure editor lists them.
    RegisterTagEditors();
    RegisterStructEditors();
    // The program's close request asks "Really Quit Tavik?", then each window.
    WindowSystem::SetCanQuitHook(ConfirmQuit);
    OpenNotes();
    return OpenEditor();
}

// A window beside the editor: F11 and clicks elsewhere take the focus there. It sits in the
// screen's bottom left corner, which no editor reaches: each editor opens 48 pixels further
// right and down than the last (from 64, 64), so after a dozen reopenings one covers any spot
// to the right.
void ExploreRun::OpenNotes()
{
    notes = new TextBox(2, nullptr);
    notes->SetTitle("Notes");
    notes->SetFlags(notes->GetFlags() | WF_VISIBLE | WF_FOCUSABLE | WF_ENABLED);
    const Size screen = WindowSystem::GetScreenSize();
    notes->SetFrameXYWH(0, screen.height - 30, 200, 20);
    int x, y;
    if (sscanf(Plant("notes").c_str(), "%d:%d", &x, &y) == 2) notes->SetFrameXYWH(x, y, 200, 20);
    notesWatch = std::make_shared<WindowWatch>(notes);
}

// The program quit: the user starts it again and opens the tag.
bool ExploreRun::Restart()
{
    WindowSystem::SetRunning(1);
    if (!notesWatch || !notesWatch->IsAlive()) OpenNotes();
    return OpenEditor();
}

bool ExploreRun::OpenEditor()
{
    TagEntry* entry = FindTag(Code("unit"), world.unit.id);
    TagEdit* edit = entry ? OpenTagEditor(entry) : nullptr;
    tagEditor = dynamic_cast<TagStructEdit*>(edit);
    if (!tagEditor) {
        Fail("open", "the 'unit' tag does not open in a structure editor");
        return false;
    }
    frames.clear();
    PushFrame(defs.FindDef("unit"), 0, tagEditor->GetEditor(), Scope());
    record.bytes = file;
    subDialogOpen = false;
    list = ListView();
    FocusGained(Observe());
    return CheckAll("the editor opened");
}

bool ExploreRun::QuitStillComing() const
{
    if (!quitPending || quitGrace >= 4) return false;
    for (const auto& b : boxes)
        if (b.title == "Really Quit Tavik?") return false;
    Window* layer = WindowSystem::GetLayerRoot(1);
    for (Window* w = layer ? layer->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
        if (!strcmp(w->GetClassName(), "StructEditor") && w->GetState() != WS_CLOSED) return false;
    return true;
}

int ExploreRun::Hook() { return g_run ? g_run->Step() : 0; }

bool ExploreRun::Idle() const
{
    return FakeOsPendingSteps() == 0 && WindowSystem::GetQueuedEventCount() == 0;
}

int ExploreRun::Step()
{
    if (stopping) {
        // Ending: every loop ends as soon as it is asked to step again.
        return 0;
    }
    // Every box is noted as it opens, not when the driver gets to answer it: a box that an
    // action's own later keys or clicks end (the second press of a double click on its button)
    // came and went within the action, and the user saw it.
    NoteBox();
    if (Idle()) {
        if (MessageBoxWindow* box = mbtest::ModalMessageBox()) {
            AnswerBox(box);
        } else if (current && QuitStillComing()) {
            // A close request carried over a nested editor is asked a step after it ends.
            ++quitGrace;
        } else {
            quitGrace = 0;
            if (current) {
                Act done = *current;
                current.reset();
                Complete(done);
                // A planted fault stands for one the actions make, not the run's tidying up.
                if (!tidying) Planted(done);
            }
            if (!failed && !stopping) NextAction();
        }
    }
    if (current && current->verb == "tabtour") focusTrail.push_back(WindowSystem::GetFocus());
    if (current && (current->verb == "type" || current->verb == "paste" || current->verb == "edit") && before.focusDepth >= 0) {
        Window* field = ControlOf(before.focusDepth, before.focusItem);
        String text;
        if (field && !strcmp(field->GetClassName(), "TextBox")) static_cast<TextBox*>(field)->GetText(&text);
        textTrail.push_back(text.c_str());
    }
    OsPollEvents();
    WindowSystem::ProcessAndRender();
    return stopping ? 0 : 1;
}

void ExploreRun::NextAction()
{
    // A replay goes through its whole list, however many of its actions no longer apply; a
    // seed gives up after 64 choices that do not.
    for (u32 tries = 0; options.replay || tries < 64; ++tries) {
        Act a;
        if (options.replay) {
            if (next >= options.script.size()) {
                Finish();
                return;
            }
            a = options.script[next++];
        } else {
            if (actionsRun >= options.actions) {
                Finish();
                return;
            }
            a = Choose();
            bool avoided = false;
            // "=TEXT" leaves out the actions described exactly so, TEXT those whose description holds it.
            for (const std::string& s : options.avoid)
                avoided = avoided || (s[0] == '=' ? Describe(a) == s.substr(1) : Describe(a).find(s) != std::string::npos);
            if (avoided) continue;
        }
        before = Observe();
        beforeStop = StopOfFocus();
        boxes.clear();
        boxesNoted.clear();
        boxTexts.clear();
        focusTrail.clear();
        textTrail.clear();
        // A second passes between actions: two clicks are two clicks, not a double click.
        FakeOsAdvanceTime(1.0);
        if (!Script(a)) {
            if (options.replay) {
                // Said, verbose or not: a replay that silently leaves out actions no longer
                // shows what its list says.
                const std::string where = "action " + std::to_string(next) + " (" + a.Text() + ")";
                result.skipped.push_back(where);
                fprintf(stderr, "explore_struct: skipped %s: it does not apply here\n", where.c_str());
            }
            continue;
        }
        ++actionsRun;
        result.done.push_back(a);
        result.said.push_back(Describe(a));
        if (trail) {
            fprintf(trail, "%s\n%s\n", a.Text().c_str(), result.said.back().c_str());
            fflush(trail);
        }
        if (options.verbose) fprintf(stderr, "  %u: %s\n", actionsRun, a.Text().c_str());
        current = std::make_unique<Act>(a);
        FakeOsEndStep();
        return;
    }
    // Nothing applies (a replay past its last useful action): end.
    Finish();
}

void ExploreRun::Finish()
{
    // The user's work is left as a user leaves it: open dialogs ended, a last Ctrl+S whose
    // file must hold the model's bytes.
    Act a;
    if (TidyAction(&a)) {
        before = Observe();
        beforeStop = StopOfFocus();
        boxes.clear();
        boxesNoted.clear();
        FakeOsAdvanceTime(1.0);
        if (Script(a)) {
            // Not listed: a replay of the list ends the same way by itself.
            tidying = true;
            current = std::make_unique<Act>(a);
            FakeOsEndStep();
            return;
        }
    }
    stopping = true;
}

// A modal loop steps once with its box in front before it takes any input (RunModal), so a
// look at every step sees every box, however soon it ends.
void ExploreRun::NoteBox()
{
    MessageBoxWindow* box = mbtest::ModalMessageBox();
    if (!box) return;
    for (const auto& n : boxesNoted)
        if (n.first == box && n.second->IsAlive()) return;
    boxesNoted.emplace_back(box, std::make_shared<WindowWatch>(box));
    const mbtest::SeenBox seen = mbtest::DescribeBox(box);
    boxes.push_back(seen);
    if (current && (current->verb == "type" || current->verb == "paste" || current->verb == "edit") && before.focusDepth >= 0) {
        // The box takes the keys: the field's edit starts again from what it holds now.
        Window* field = ControlOf(before.focusDepth, before.focusItem);
        String text;
        if (field && !strcmp(field->GetClassName(), "TextBox")) static_cast<TextBox*>(field)->GetText(&text);
        boxTexts.push_back(text.c_str());
    }
    ++result.boxes;
    if (options.verbose) {
        Window* first = box->GetButton(0);
        const Point at = first ? Center(first) : Point{-1, -1};
        fprintf(stderr, "     box opened: %s: %s (first button at %d,%d)\n", seen.title.c_str(), seen.text.c_str(), at.x,
                at.y);
    }
}

void ExploreRun::AnswerBox(MessageBoxWindow* box)
{
    const mbtest::SeenBox seen = mbtest::DescribeBox(box);
    // "Save?" gets the answer the action carries; a report is ended with Enter.
    int answer = 0;  // button
    bool escape = false;
    if (seen.title == "Really Quit Tavik?") {
        answer = quitAnswer;
        escape = answer == 2;
        quitAsked = true;
    } else if (seen.title == "Save?" && quitAsked) {
        answer = quitSave;
        escape = answer == 3;
    } else if (seen.title == "Save?") {
        if (current && (current->verb == "close" || current->verb == "closebox")) {
            answer = current->arg;
            escape = answer == 3;
        } else {
            answer = 2;
        }
    }
    if (options.verbose) fprintf(stderr, "     box %s answered: %d\n", seen.title.c_str(), answer);
    if (escape || (seen.title != "Save?" && seen.title != "Really Quit Tavik?")) {
        Tap(escape ? LIBKEY_ESCAPE : LIBKEY_ENTER);
    } else if (Window* b = u32(answer) < box->GetButtonCount() ? box->GetButton(u32(answer)) : nullptr) {
        ClickAt(Center(b));
    }
    FakeOsEndStep();
}

// Faults planted in the driver for its own tests (tests/explore/struct/CMakeLists.txt), named
// by TAVIK_EXPLORE_STRUCT_PLANT, a list separated by ',': "crash:VERB" dies by a signal,
// "fail:VERB" fails as a model check does and "leak:VERB" leaks a block, each once an action
// of VERB is done; "notes:X:Y" puts the other window's top left corner at X,Y.
std::string ExploreRun::Plant(const std::string& kind)
{
    const char* list = getenv("TAVIK_EXPLORE_STRUCT_PLANT");
    std::stringstream in(list ? list : "");
    std::string part;
    while (std::getline(in, part, ','))
        if (part.compare(0, kind.size() + 1, kind + ":") == 0) return part.substr(kind.size() + 1);
    return "";
}

void ExploreRun::Planted(const Act& a)
{
    if (Plant("fail") == a.verb) Fail("planted", "a fault planted in the driver, after " + a.Text());
    if (Plant("leak") == a.verb) {
        g_plantedLeak = malloc(48);
        g_plantedLeak = nullptr;
    }
    if (Plant("crash") == a.verb) {
        // A planted crash leaves no core file behind, wherever cores are kept.
        const rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        raise(SIGSEGV);
    }
}

void ExploreRun::Fail(const std::string& signature, const std::string& what)
{
    if (failed) return;
    failed = true;
    stopping = true;
    result.failed = true;
    result.signature = signature;
    result.failure = what;
}

RunResult RunExploration(const RunOptions& options, const std::string& definitionsFile)
{
    ExploreRun run(options);
    if (run.SetUp(definitionsFile) && !run.failed) {
        while (!run.stopping) run.Step();
    }
    return run.result;
}

}  // namespace xstruct
