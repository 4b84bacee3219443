// The sound viewer through the fake backend: the rows it lists, the tags it refuses, its
// exports and its refusal to save. Runs headless.
#include "TagEditSupport.h"

#include <filesystem>
#include <set>

#include "gui/Button.h"
#include "gui/ListWindow.h"
#include "platform/OsFake.h"
#include "tagedit/SoundEdit.h"
#include "tools/SoundTagWriter.h"

using namespace tetest;

namespace {

// Builds one permutation with a 440 Hz tone of `frames` frames per channel. A rate of 0 still
// makes samples at 8000 Hz, while the record keeps rateHz at 0.
sound_writer::Permutation Perm(const char* name, u16 channels, u32 rate, u32 frames)
{
    sound_writer::Permutation p;
    p.name = name;
    p.channels = channels;
    p.rateHz = rate;
    p.samples = sound_writer::Tone(channels, rate ? rate : 8000, frames, 440);
    return p;
}

Bytes TagData(const std::vector<sound_writer::Permutation>& perms)
{
    const std::string s = sound_writer::SoundTagData(perms);
    return Bytes(s.begin(), s.end());
}

// Registers SoundEdit as the editor for the sound group, so OpenTagEditor builds one for the tag.
class SoundEditTest : public TagEditFixture {
protected:
    void SetUp() override
    {
        TagEditFixture::SetUp();
        Register(kSoundGroup, [](TagEntry* e) -> TagEdit* { return new SoundEdit(e); });
    }
    // Writes the tag "Noises" (id 'nois') to the sounds folder, starts the database and opens it.
    // The result is null when the editor refuses the tag.
    SoundEdit* OpenSound(const std::vector<sound_writer::Permutation>& perms)
    {
        WriteLocalTag("sounds", "Noises", "Noises", kSoundGroup, FourCC("nois"), TagData(perms));
        StartDatabase();
        return static_cast<SoundEdit*>(OpenTagEditor(FindTag(kSoundGroup, FourCC("nois"))));
    }
    // Queues the folder as the reply to the next OS folder dialog.
    void AnswerFolder(const std::string& folder)
    {
        FakeOsDialogAnswer a;
        a.paths[0] = folder.c_str();
        FakeOsQueueDialogAnswer(a);
    }
    // Only the names directly inside the folder are listed; subfolders are not walked.
    std::set<std::string> Files(const std::string& folder)
    {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
        return out;
    }
};

}  // namespace

TEST_F(SoundEditTest, EachPermutationIsARowWithItsDurationDepthChannelsAndRate)
{
    // Rain has 66150 frames at 44100 Hz, 1.5 s, shown as 00:01. Drone has 3600*1024 frames at 1024
    // Hz, 3600 s, which switches to the hours form 01:00:00. Unset, at rate 0, shows 00:00.
    std::vector<sound_writer::Permutation> perms = {Perm("Rain", 2, 44100, 44100 * 3 / 2), Perm("Tick", 1, 22050, 64),
                                                    Perm("Nothing", 1, 11025, 0), Perm("Unset", 1, 0, 64),
                                                    Perm("Drone", 1, 1024, 3600 * 1024)};
    SoundEdit* ed = OpenSound(perms);
    ASSERT_NE(ed, nullptr);
    EXPECT_STREQ(ed->GetClassName(), "SoundEdit");
    EXPECT_EQ(ed->GetFrameWidth(), 544);
    EXPECT_EQ(ed->GetFrameHeight(), 256);
    struct Row { const char* name; const char* duration; s32 bits; const char* channels; s32 rate; } expected[] = {
        {"Rain", "00:01", 16, "2 (stereo)", 44100},
        {"Tick", "00:00", 16, "1 (mono)", 22050},
        {"Nothing", "00:00", 16, "1 (mono)", 11025},
        {"Unset", "00:00", 16, "1 (mono)", 0},
        {"Drone", "01:00:00", 16, "1 (mono)", 1024},
    };
    ASSERT_EQ(ed->rows.count, 5u);
    ASSERT_EQ(ed->GetList()->GetItemCount(), 5u);
    ListItem* item = ed->GetList()->GetFirstItem();
    for (u32 i = 0; i < 5; ++i, item = item->next) {
        const SoundEdit::Row* r = static_cast<const SoundEdit::Row*>(item->userData);
        EXPECT_STREQ(r->name, expected[i].name);
        EXPECT_STREQ(r->duration, expected[i].duration) << expected[i].name;
        EXPECT_EQ(r->bitDepth, expected[i].bits);
        EXPECT_STREQ(r->channels, expected[i].channels);
        EXPECT_EQ(r->sampleRate, expected[i].rate);
        char text[64];
        // Column 4 formats the rate with a " Hz" suffix, even for 0.
        ListWindow::FormatColumnValue(ed->GetList()->GetColumn(4), &r->sampleRate, text, sizeof text);
        EXPECT_EQ(std::string(text), std::to_string(expected[i].rate) + " Hz");
    }
    const char* titles[] = {"Name", "Duration", "Bit Depth", "Channels", "Sample Rate"};
    for (u32 c = 0; c < 5; ++c) EXPECT_STREQ(ed->GetList()->GetColumn(c)->title, titles[c]);
    // The export buttons sit 8 px from the left and 40 px above the content's bottom, with Export
    // All 8 px to the right. The list stops 48 px short of the content height, leaving room for
    // them.
    const Rect content = ed->GetContentRect(), selected = ed->exportSelected->GetFrameRect();
    EXPECT_EQ(selected.left - content.left, 8);
    EXPECT_EQ(selected.top - content.top, content.Height() - 40);
    EXPECT_EQ(ed->exportAll->GetFrameRect().left, selected.right + 8);
    EXPECT_EQ(ed->exportAll->GetFrameRect().top, selected.top);
    EXPECT_EQ(ed->GetList()->GetFrameHeight(), ed->GetContentSize().height - 48);
}

TEST_F(SoundEditTest, TagsBreakingTheRecordRulesDoNotOpen)
{
    std::vector<sound_writer::Permutation> perms = {Perm("Bell", 2, 44100, 128)};
    // Clearing the flags breaks the record rules. Answer(0) preloads the reply to the single error
    // box that follows.
    perms[0].flags = 0;
    Answer(0);
    EXPECT_EQ(OpenSound(perms), nullptr);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].text, "The tag could not be loaded.");
}

TEST_F(SoundEditTest, ExportAllWritesEveryPermutationAndSelectedOnlyWhenSomethingIsSelected)
{
    // The slash in "Wind/Gust" becomes an underscore in the file name, and "Nothing", with zero
    // frames, yields no file.
    SoundEdit* ed = OpenSound({Perm("Rain", 2, 44100, 640), Perm("Wind/Gust", 1, 22050, 128),
                               Perm("Nothing", 1, 11025, 0)});
    ASSERT_NE(ed, nullptr);
    const std::string all = root + "all", some = root + "some";
    std::filesystem::create_directories(all);
    std::filesystem::create_directories(some);

    AnswerFolder(all);
    // Setting the state to 1 presses the button.
    ed->exportAll->SetState(1, 0);
    EXPECT_EQ(Files(all), (std::set<std::string>{"Rain.wav", "Wind_Gust.wav"}));
    EXPECT_TRUE(Seen().empty());

    // The dialog count before the press shows that, with no row selected, no folder is asked for.
    const u32 dialogs = FakeOsDialogCount();
    ed->exportSelected->SetState(1, 0);
    EXPECT_EQ(FakeOsDialogCount(), dialogs) << "nothing selected: no folder is asked";

    // The second row is Wind/Gust.
    ed->GetList()->SelectItem(ed->GetList()->GetFirstItem()->next, 0);
    AnswerFolder(some);
    ed->exportSelected->SetState(1, 0);
    EXPECT_EQ(Files(some), (std::set<std::string>{"Wind_Gust.wav"}));
    const Bytes wav = ReadFile(some + "/Wind_Gust.wav");
    ASSERT_GE(wav.size(), 44u);
    // In the 44-byte WAV header the sample rate is at offset 24, in little-endian order; memcpy
    // reads it in machine order.
    u32 rate;
    memcpy(&rate, &wav[24], 4);
    EXPECT_EQ(rate, 22050u);

    // A folder that is gone: each file not written is named.
    AnswerFolder(root + "gone");
    Answer(0);
    ed->exportAll->SetState(1, 0);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].title, "Error");
    EXPECT_EQ(Seen()[0].text, "The file could not be written. Rain.wav, Wind_Gust.wav");
}

// Files of an earlier export are not written over unasked: one question for the set
// (Replace, Skip, Cancel), or Replace and Cancel for a single file.
TEST_F(SoundEditTest, ExportAsksBeforeReplacingExistingFiles)
{
    SoundEdit* ed = OpenSound({Perm("Rain", 2, 44100, 640), Perm("Wind/Gust", 1, 22050, 128)});
    ASSERT_NE(ed, nullptr);
    const Bytes mine = Data("my own rain");
    struct Case {
        const char* what;
        int button;
        bool replaced, windWritten;
    } cases[] = {{"Cancel", 2, false, false}, {"Skip", 1, false, true}, {"Replace", 0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = root + "export-" + c.what;
        WriteBytes(folder + "/Rain.wav", mine);
        // Seen is cleared so each case counts only its own box.
        Seen().clear();
        AnswerFolder(folder);
        Answer(c.button);
        ed->exportAll->SetState(1, 0);
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].title, "Confirm Replacement");
        EXPECT_EQ(Seen()[0].text, "'Rain.wav' already exists in '" + folder + "'. Do you want to replace it?");
        EXPECT_EQ(Seen()[0].labels, (std::vector<std::string>{"Replace", "Skip", "Cancel"}));
        EXPECT_EQ(ReadFile(folder + "/Rain.wav") == mine, !c.replaced);
        EXPECT_EQ(std::filesystem::exists(folder + "/Wind_Gust.wav"), c.windWritten);
    }

    const std::string one = root + "export-one";
    WriteBytes(one + "/Wind_Gust.wav", mine);
    ed->GetList()->SelectItem(ed->GetList()->GetFirstItem()->next, 0);
    Seen().clear();
    AnswerFolder(one);
    // In the two-button box, index 1 is Cancel, so the file must stay unchanged.
    Answer(1);
    ed->exportSelected->SetState(1, 0);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].labels, (std::vector<std::string>{"Replace", "Cancel"}));
    EXPECT_EQ(ReadFile(one + "/Wind_Gust.wav"), mine);
}

TEST_F(SoundEditTest, SavingIsRefusedAndLeavesTheTagFileAlone)
{
    SoundEdit* ed = OpenSound({Perm("Rain", 1, 22050, 64)});
    ASSERT_NE(ed, nullptr);
    const std::string path = Local() + "sounds/Noises";
    const Bytes before = ReadFile(path);
    Answer(0);
    // Ctrl+S asks for a save, which the sound viewer must refuse with one box.
    CtrlS();
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].text, "The save operation could not be completed.");
    EXPECT_EQ(ReadFile(path), before);
    // Only the tag file itself may remain in the sounds folder.
    EXPECT_EQ(Files(Local() + "sounds"), (std::set<std::string>{"Noises"})) << "no temporary file is left";
}
