// A world that changes while the editor is open: text tags and collections created, renamed
// and deleted through the program's own tag functions or written on disk, and a collection's
// sequences renamed, added and deleted in its file, then the local folder read again (as the
// program's "Reload Local Folder" and its folder watch do). The model's world changes with
// it, and every control must then list what the world holds: pickers their group's tags and
// their collection's sequences, arrays their rows.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "codex/Codex.h"
#include "codex/LocalFolder.h"
#include "codex/TagFiles.h"
#include "collection/Collection.h"
#include "collection/Sequence.h"
#include "collection/ui/X256Edit.h"
#include "gui/Button.h"
#include "gui/WindowSystem.h"
#include "tagedit/TagEdit.h"
#include "tests/explore/struct/ExploreRun.h"

namespace xstruct {

namespace {

const char* const kTextNames[] = {"Garden", "Keep", "Mill", "Bridge", "Yard", "Quay", "Nook"};
const char* const kCollectionNames[] = {"Reef", "Lake", "Forge", "Marsh", "Vale"};
const u32 kCollectionIds[] = {4, 5, 6, 9};  // 9: the collection the 'core' tag "Rope" names
const char* const kSequenceNames[] = {"Run", "Jump", "Fall", "Idle", "Swim", "Hop", "Bite"};

u32 IdOfName(const std::string& name)
{
    std::string s = name + "    ";
    return u32(u8(s[0])) << 24 | u32(u8(s[1])) << 16 | u32(u8(s[2])) << 8 | u32(u8(s[3]));
}

// A name from the pool whose first letter starts none of the names given: typed, its first
// letter alone picks it.
template <size_t N>
std::string FreshName(ExploreRandom& random, const char* const (&pool)[N], const std::vector<std::string>& taken)
{
    std::vector<std::string> free;
    for (const char* n : pool) {
        bool clash = false;
        for (const std::string& t : taken) clash = clash || (!t.empty() && tolower(u8(t[0])) == tolower(u8(n[0])));
        if (!clash) free.push_back(n);
    }
    return free.empty() ? "" : free[random.Below(u32(free.size()))];
}

}  // namespace

Act ExploreRun::ChooseWorldChange()
{
    Act a;
    a.verb = "world";
    std::vector<std::string> textNames, collectionNames;
    for (const NamedTag& t : world.texts) textNames.push_back(t.name);
    for (const auto& c : world.collections) collectionNames.push_back(c.second.first);
    std::vector<u32> collectionIds;
    for (const auto& c : world.collections) collectionIds.push_back(c.first);
    std::ostringstream s;
    const u32 roll = random.Below(100);
    if (roll < 12 && !world.texts.empty()) {
        const std::string name = FreshName(random, kTextNames, textNames);
        if (!name.empty()) s << "trename " << world.texts[random.Below(u32(world.texts.size()))].id << " " << name;
    } else if (roll < 20 && world.texts.size() > 1) {
        s << "tdelete " << world.texts[random.Below(u32(world.texts.size()))].id;
    } else if (roll < 30) {
        const std::string name = FreshName(random, kTextNames, textNames);
        bool used = false;
        for (const NamedTag& t : world.texts) used = used || t.id == IdOfName(name);
        if (!name.empty() && !used) s << "tcreate " << IdOfName(name) << " " << name;
    } else if (roll < 38 && !collectionIds.empty()) {
        const std::string name = FreshName(random, kCollectionNames, collectionNames);
        if (!name.empty()) s << "crename " << collectionIds[random.Below(u32(collectionIds.size()))] << " " << name;
    } else if (roll < 44 && collectionIds.size() > 1) {
        s << "cdelete " << collectionIds[random.Below(u32(collectionIds.size()))];
    } else if (roll < 52) {
        const u32 id = kCollectionIds[random.Below(4)];
        const std::string name = FreshName(random, kCollectionNames, collectionNames);
        if (!world.collections.count(id) && !name.empty()) s << "ccreate " << id << " " << name;
    } else if (!collectionIds.empty()) {
        const u32 id = collectionIds[random.Below(u32(collectionIds.size()))];
        const std::vector<std::string>& seqs = world.collections[id].second;
        const std::string name = FreshName(random, kSequenceNames, seqs);
        // Half of the sequence changes are saved by the collection's own editor (none while a
        // modal dialog is open: that editor cannot be reached then).
        const std::string by = WindowSystem::GetModalDepth() == 0 && random.Chance(50) ? "e" : "s";
        if (roll < 72 && !seqs.empty() && !name.empty())
            s << by << "rename " << id << " " << random.Below(u32(seqs.size())) << " " << name;
        else if (roll < 86 && seqs.size() < 5 && !name.empty())
            s << by << "add " << id << " " << name;
        else if (!seqs.empty())
            s << by << "delete " << id << " " << random.Below(u32(seqs.size()));
    }
    a.text = s.str();
    return a;
}

bool ExploreRun::ScriptWorld(const Act& a)
{
    std::istringstream in(a.text);
    std::string op, name;
    u32 id = 0, index = 0;
    in >> op >> id;
    if (op.empty()) return false;
    const std::string local = root + "/game/local";
    // The rows every array lists now: relisted, they lose their selection.
    worldRowsBefore.clear();
    for (size_t d = 0; d < frames.size(); ++d)
        for (size_t i = 0; i < frames[d].layout->items.size(); ++i)
            if (KindOf(int(d), int(i)) == Control::Array) worldRowsBefore[{int(d), int(i)}] = RowsOf(int(d), int(i));
    const u32 text = Code("text"), collection = Code(".256");
    auto textAt = [&](u32 tag) {
        return std::find_if(world.texts.begin(), world.texts.end(), [&](const NamedTag& t) { return t.id == tag; });
    };
    if (op == "trename" || op == "crename") {
        in >> name;
        const bool isText = op == "trename";
        if (isText ? textAt(id) == world.texts.end() : !world.collections.count(id)) return false;
        TagEntry* entry = FindTag(isText ? text : collection, id);
        if (!entry || !ChangeTagInfo(entry, id, name.c_str())) return false;
        if (isText) textAt(id)->name = name;
        else world.collections[id].first = name;
        return true;
    }
    if (op == "tdelete" || op == "cdelete") {
        const bool isText = op == "tdelete";
        if (isText ? textAt(id) == world.texts.end() : !world.collections.count(id)) return false;
        TagEntry* entry = FindTag(isText ? text : collection, id);
        if (!entry || !DeleteLocalTag(entry)) return false;
        if (isText) world.texts.erase(textAt(id));
        else world.collections.erase(id);
        return true;
    }
    if (op == "tcreate") {
        in >> name;
        if (textAt(id) != world.texts.end()) return false;
        world.texts.push_back(NamedTag{id, name});
        WriteWorldText(world, id, local);
    } else if (op == "ccreate") {
        in >> name;
        if (world.collections.count(id)) return false;
        world.collections[id] = {name, {"Walk"}};
        WriteWorldCollection(world, id, local);
    } else if (op == "srename" || op == "sadd" || op == "sdelete") {
        if (!world.collections.count(id)) return false;
        std::vector<std::string>& seqs = world.collections[id].second;
        if (op != "sadd") in >> index;
        if (op != "sdelete") in >> name;
        if (op != "sadd" && index >= seqs.size()) return false;
        if (op == "srename") seqs[index] = name;
        else if (op == "sadd") seqs.push_back(name);
        else seqs.erase(seqs.begin() + index);
        WriteWorldCollection(world, id, local);
    } else if (op == "erename" || op == "eadd" || op == "edelete") {
        return SaveByCollectionEditor(op, id, in);
    } else {
        return false;
    }
    // The program reads its local folder again (its folder watch, "Reload Local Folder").
    PollLocalFolder(true);
    return true;
}

// The collection's own editor opened on it, a sequence renamed, added or deleted there, the
// collection saved (the program's own save of the tag) and its editor closed. Not while a
// field or a list has the keys: the editor takes them, which is another story. Not while a
// modal dialog is open (a nested editor, "More", a box): no user can reach another editor then.
bool ExploreRun::SaveByCollectionEditor(const std::string& op, u32 id, std::istream& in)
{
    if (WindowSystem::GetModalDepth() > 0) return false;
    const Control k = before.focusDepth >= 0 ? KindOf(before.focusDepth, before.focusItem) : Control::None;
    if (before.expandedDepth >= 0 || k == Control::IntField || k == Control::NumberField || k == Control::EnumPicker ||
        k == Control::TagPicker || k == Control::SequencePicker || !world.collections.count(id))
        return false;
    std::vector<std::string>& seqs = world.collections[id].second;
    u32 index = 0;
    std::string name;
    if (op != "eadd") in >> index;
    if (op != "edelete") in >> name;
    if (op != "eadd" && index >= seqs.size()) return false;
    TagEntry* entry = FindTag(Code(".256"), id);
    // The user goes back to the window that had the keys once the collection's editor is closed.
    Window* had = WindowSystem::GetFocus();
    WindowWatch watch(had);
    X256Edit* edit = entry ? dynamic_cast<X256Edit*>(OpenTagEditor(entry)) : nullptr;
    Collection* c = edit ? edit->GetCollection() : nullptr;
    if (!c) return false;
    if (op == "erename") {
        Sequence* q = c->GetSequence(index);
        if (!q) return false;
        snprintf(q->name, sizeof q->name, "%s", name.c_str());
        seqs[index] = name;
    } else if (op == "eadd") {
        if (!c->AddSequence(name.c_str())) return false;
        seqs.push_back(name);
    } else {
        Sequence* q = c->GetSequence(index);
        if (!q) return false;
        c->DeleteSequence(q);
        seqs.erase(seqs.begin() + index);
    }
    edit->OnContentChanged();
    const bool saved = edit->SaveAndReport();
    edit->Close();
    if (had && watch.IsAlive() && WindowSystem::GetFocus() != had) Window::SetFocus(had, FOCUS_CLICK);
    return saved;
}

std::string ExploreRun::DescribeWorld(const Act& a) const
{
    std::istringstream in(a.text);
    std::string op, rest;
    u32 id = 0;
    in >> op >> id;
    if (op.size() < 2) return "the world: no change";
    std::getline(in, rest);
    const std::string what = op[0] == 't'   ? "text tag "
                             : op[0] == 'c' ? "collection "
                             : op[0] == 'e' ? "in its editor, then save, a sequence of collection "
                                            : "a sequence of collection ";
    std::string tag = std::to_string(id);
    if (op[0] == 't') {
        for (const NamedTag& t : world.texts)
            if (t.id == id) tag = t.name;
    } else if (world.collections.count(id)) {
        tag = world.collections.at(id).first;
    }
    const std::string verb = op.substr(1);
    const Observation& o = before;
    const Control k = o.focusDepth >= 0 ? KindOf(o.focusDepth, o.focusItem) : Control::None;
    return "the world: " + verb + " " + what + tag + rest +
           (frames.size() > 1 ? " under nested editor " + std::to_string(frames.size() - 1) : "") +
           (k == Control::IntField || k == Control::NumberField ? " while a field has the keys" : "");
}

}  // namespace xstruct
