// Deleting tags that cannot all go, through the fake backend: tags in a read-only group
// folder, tags open in an editor, tags only an archive holds, and more of them than one box
// lists. However many are left, one box after the question names each with its reason.
#include "BrowserTestSupport.h"

#include "tests/common/ReadOnlyPath.h"

using namespace btest;

namespace {

const u32 kText = FourCC("text"), kScri = FourCC("scri");

// The id of a three-letter stem and a digit.
u32 Id(const std::string& s) { return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u8(s[3]); }

// The system's reason for a file the read-only folder keeps, as a failed save names it.
std::string Locked(const std::string& name) { return "Couldn't delete '" + name + "' (Permission denied)."; }
std::string InUse(const std::string& name) { return "'" + name + "' is still being used by Tavik."; }
std::string ArchiveOnly(const std::string& name)
{
    return "'" + name +
           "' was not deleted because it lies only in an archive; only tags in the local folder can be deleted.";
}

class BrowserDeleteTest : public BrowserFixture {
protected:
    // Five tags in "scripts" (to be made read-only), five in "text" to be opened, two that
    // go, and one only in an archive.
    ArchiveBrowser* StartTags()
    {
        WriteArchive(Tags() + "base.dat", 2, {{kText, Id("arc1"), "archived 1", Data("a")}});
        for (int i = 1; i <= 5; ++i) {
            const std::string n = std::to_string(i);
            WriteLocal("scripts", "read " + n, ("read " + n).c_str(), kScri, Id("rea" + n), Data("r"));
            WriteLocal("text", "open " + n, ("open " + n).c_str(), kText, Id("ope" + n), Data("o"));
        }
        for (int i = 1; i <= 2; ++i) {
            const std::string n = std::to_string(i);
            WriteLocal("text", "gone " + n, ("gone " + n).c_str(), kText, Id("gon" + n), Data("g"));
        }
        return Start();
    }
    struct Pick {
        char kind;
        u32 group, tag;
        std::string name, file;
    };
    // One letter a tag in selection order: 'R' in the read-only folder, 'O' open in an editor,
    // 'G' one that goes, 'A' only in an archive; each letter takes the next tag of its kind.
    std::vector<Pick> Picks(const char* selection)
    {
        std::vector<Pick> out;
        int used[128] = {};
        for (const char* s = selection; *s; ++s) {
            const std::string n = std::to_string(++used[int(*s)]);
            switch (*s) {
            case 'R': out.push_back({'R', kScri, Id("rea" + n), "read " + n, "scripts/read " + n}); break;
            case 'O': out.push_back({'O', kText, Id("ope" + n), "open " + n, "text/open " + n}); break;
            case 'G': out.push_back({'G', kText, Id("gon" + n), "gone " + n, "text/gone " + n}); break;
            default: out.push_back({'A', kText, Id("arc" + n), "archived " + n, ""}); break;
            }
        }
        return out;
    }
    void Again()
    {
        TearDown();
        SetUp();
    }
};

}  // namespace

TEST_F(BrowserDeleteTest, OneBoxNamesEveryTagLeftWithItsReason)
{
    auto lines = [](std::initializer_list<std::string> l) {
        std::string text;
        for (const std::string& s : l) text += "\n" + s;
        return text;
    };
    struct Case {
        const char* what;
        const char* selection;
        std::string title, text;  // the box after the question; no title: none
    } cases[] = {
        {"three in a read-only folder", "RRR", "Error",
         "3 tags could not be deleted:" + lines({Locked("read 1"), Locked("read 2"), Locked("read 3")})},
        {"two open", "OO", "Can't delete tags.",
         "2 tags could not be deleted:" + lines({InUse("open 1"), InUse("open 2")})},
        {"a mix, in selection order", "OGRA", "Error",
         "3 tags could not be deleted:" + lines({InUse("open 1"), Locked("read 1"), ArchiveOnly("archived 1")})},
        {"one read-only among others that go", "GRG", "Error", Locked("read 1")},
        {"one open", "O", "Can't delete tag.", InUse("open 1")},
        {"one only in an archive", "AG", "Not Deleted", ArchiveOnly("archived 1")},
        {"none left", "GG", "", ""},
        {"more than the box lists", "RRRRROOOOO", "Error",
         "10 tags could not be deleted:" +
             lines({Locked("read 1"), Locked("read 2"), Locked("read 3"), Locked("read 4"), Locked("read 5"),
                    InUse("open 1"), InUse("open 2"), InUse("open 3"), "and 2 more"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveBrowser* b = StartTags();
        std::vector<Pick> picks = Picks(c.selection);
        std::vector<TagRow*> rows;
        std::vector<std::string> local;
        for (const Pick& p : picks) {
            rows.push_back(b->FindRow(p.group, p.tag));
            if (p.kind != 'A') local.push_back(p.name);
            if (p.kind == 'O') Attach(FindTag(p.group, p.tag));
        }
        SelectRows(b, rows);
        Expected().push_back({"Confirm Deletion",
                              local.size() == 1 ? "Are you sure you want to delete '" + local[0] + "'?"
                                                : "Are you sure you want to delete " + std::to_string(local.size()) +
                                                      " tags?",
                              nullptr, 0});
        if (!c.title.empty()) Expected().push_back({c.title, c.text, nullptr, 0});
        {
            ReadOnlyPath readOnly(Local() + "scripts");
            ASSERT_TRUE(readOnly.Holds()) << "the folder could not be made read-only";
            b->RunTreeMenuCommand(kBrowserDelete);
        }
        EXPECT_EQ(Seen().size(), c.title.empty() ? 1u : 2u) << "one box at most after the question";
        PollLocalFolder(false);
        RunSteps(2);
        for (const Pick& p : picks) {
            SCOPED_TRACE(p.name);
            if (p.kind == 'A') continue;
            EXPECT_EQ(Exists(Local() + p.file), p.kind != 'G');
            EXPECT_EQ(b->FindRow(p.group, p.tag) != nullptr, p.kind != 'G');
        }
        Again();
    }
}
