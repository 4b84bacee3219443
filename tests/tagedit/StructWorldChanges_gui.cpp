// Collections that come into being while the structure editor is open: a sequence picker whose
// tag names a collection that does not exist lists its sequences once it is created, and the
// user can choose one of them. Runs headless.
#include "StructChoicesFixture.h"
#include "codex/LocalFolder.h"

using namespace tetest;

namespace {

class StructWorldChangesTest : public StructChoicesTest {
protected:
    static std::vector<std::string> Rows(ComboBox* combo)
    {
        std::vector<std::string> r;
        for (ListItem* it = combo->list->GetFirstItem(); it; it = ListWindow::NextRow(it)) r.push_back(it->text);
        return r;
    }
};

// "look" names the collection 5, which does not exist, and no other member names one: the
// editor holds no collection at all. "Reef" (5) is written into the local folder and the folder
// read again: "seq" lists its sequences, and a click on one stores its index.
TEST_F(StructWorldChangesTest, ASequencePickerListsItsCollectionOnceItIsCreated)
{
    TagStructEdit* ed = Open(Record(2, FourCC("Welc"), 5, 0xFFFF));
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    ComboBox* look = Picker(se, "look");
    ComboBox* seq = Picker(se, "seq");
    ASSERT_EQ(Rows(seq), (std::vector<std::string>{"<no sequence>"}));

    WriteLocalTag(Folder(FourCC(".256")), "Reef", "Reef", FourCC(".256"), 5, CollectionTagBytes({"Swim", "Dive"}));
    PollLocalFolder(true);
    Settle();
    EXPECT_EQ(FieldText(look), "Reef");
    EXPECT_EQ(Rows(seq), (std::vector<std::string>{"<no sequence>", "Dive", "Swim"}));
    ClickRow(seq, "Dive");
    Settle();
    EXPECT_EQ(Stored(se, kSeq, 2), 1u);
    EXPECT_EQ(FieldText(seq), "Dive");
    EXPECT_EQ(Stored(se, kLook, 4), 5u);
    ed->SetModified(0);
}

}  // namespace
