/*
 * Exercises detail-texture resources that DtexManager creates, shares and releases, and that are
 * saved to and loaded from tag files in the local folder. A resource comes from CreateNew, Acquire
 * or AcquireById and counts its references. ResourceRelease unregisters it and detaches it from
 * its entry when the last reference goes. Texture hooks stand in for the renderer and count each
 * texture made and destroyed, so the tests can see when a pixel change or a reload rebuilds one.
 * Damaged bytes are written over a saved tag and re-read through a forced poll before each load.
 */
#include "CodexFixture.h"

#include <vector>

#include "codex/DtexTag.h"
#include "codex/LocalFolder.h"
#include "codex/TagFiles.h"
#include "tests/common/FreshProcess.h"

namespace {

class DtexTagTest : public CodexTest {
protected:
    // Each test gets a local folder before it runs, so Save has a place to write the tag file
    // under 'detail textures'.
    void SetUp() override
    {
        CodexTest::SetUp();
        ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    }
};

// Counters for the texture hooks below; each test that installs the hooks resets both first.
int gMade = 0, gDestroyed = 0;
// Returns 1, 2, 3 and so on as handles, never null, so two textures made at different times
// compare unequal.
void* MakeTexture(const u8*, u32, u32) { return reinterpret_cast<void*>(uintptr_t(++gMade)); }
void DestroyTexture(void*) { ++gDestroyed; }

}  // namespace

TEST_F(DtexTagTest, NewTexturesAreCheckerboardsSavedAndSharedByReference)
{
    DtexTag* d = DtexManager().CreateNew(kDtexGroup, "Grass", kNoTagId);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->GetClassName(), "DtexTag");
    u32 w, h;
    const u8* px = d->GetPixels(&w, &h);
    ASSERT_EQ(w, 256u);
    ASSERT_EQ(h, 256u);
    // Pixels are three bytes each, row by row across a width of 256, so (16, 0) starts at 16 * 3 =
    // 48 and (16, 16) at (16 * 256 + 16) * 3 = 12336.
    EXPECT_EQ(px[0], 0) << "(0, 0) is black";
    EXPECT_EQ(px[16 * 3], 255) << "(16, 0) is white";
    EXPECT_EQ(px[(16 * 256 + 16) * 3], 0) << "(16, 16) is black";
    TagEntry* entry = d->entry;
    // A new resource is attached to its entry under kAttachResource from the start, before any
    // save.
    EXPECT_EQ(FindTagAttachment(entry, kAttachResource), d);

    ASSERT_TRUE(d->Save());
    EXPECT_TRUE(HasLocalCopy(entry));
    // Releasing the only reference both unregisters the resource and removes the attachment, which
    // is why the saved file is needed to get it back.
    ResourceRelease(d);
    EXPECT_EQ(DtexManager().FindResource(entry), nullptr);
    EXPECT_EQ(FindTagAttachment(entry, kAttachResource), nullptr);

    // Both lookups reach the same reloaded resource and each adds a reference, so the count is 2.
    DtexTag* a = DtexManager().Acquire(entry);
    ASSERT_NE(a, nullptr);
    DtexTag* b = DtexManager().AcquireById(entry->group, entry->tag);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->referenceCount, 2u);
    px = a->GetPixels(&w, &h);
    ASSERT_EQ(w, 256u);
    EXPECT_EQ(px[16 * 3], 255);
    // kNoTagId names no tag, so the lookup yields null rather than creating one.
    EXPECT_EQ(DtexManager().AcquireById(kDtexGroup, kNoTagId), nullptr);
    // The resource stays registered until the last reference goes.
    ResourceRelease(b);
    EXPECT_EQ(DtexManager().FindResource(entry), a);
    ResourceRelease(a);
    EXPECT_EQ(DtexManager().FindResource(entry), nullptr);
}

TEST_F(DtexTagTest, ChangedPixelsAnnounceTheChangeAndRemakeTheTexture)
{
    DtexTextureHooks hooks = {MakeTexture, DestroyTexture};
    SetDtexTextureHooks(&hooks);
    // The counters are reset after the hooks are installed, so only this test's textures are
    // counted.
    gMade = gDestroyed = 0;
    DtexTag* d = DtexManager().CreateNew(kDtexGroup, "Dirt", kNoTagId);
    ASSERT_NE(d, nullptr);
    // The texture is made on the first request and then kept, so the second call makes nothing
    // new.
    void* first = d->GetTexture();
    EXPECT_EQ(d->GetTexture(), first);
    EXPECT_EQ(gMade, 1);

    events.clear();
    // Two by two pixels of three bytes each, every byte 9.
    std::vector<u8> px(4 * 3, 9);
    // SetPixels announces exactly one content change for the entry and destroys the texture of the
    // old pixels at once. The next GetTexture makes a new one.
    ASSERT_TRUE(d->SetPixels(px.data(), 2, 2));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, kCodexContentChanged);
    EXPECT_EQ(events[0].entry, d->entry);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_NE(d->GetTexture(), first);
    EXPECT_EQ(gMade, 2);

    std::vector<u8> wide(4096 * 3, 1);
    // A refused size leaves the earlier 2 by 2 pixels in place. GetPixels takes a null height
    // pointer when only the width is wanted.
    EXPECT_FALSE(d->SetPixels(wide.data(), 4096, 1)) << "a side of 4096 cannot be stored";
    u32 w;
    d->GetPixels(&w, nullptr);
    EXPECT_EQ(w, 2u);
    // Releasing the last reference destroys the texture still held, bringing the count to 2.
    ResourceRelease(d);
    EXPECT_EQ(gDestroyed, 2);
    // The hooks are cleared so later tests run without them.
    SetDtexTextureHooks(nullptr);
}

TEST_F(DtexTagTest, DamagedTagsFailToLoadAndLeaveNothingAttached)
{
    DtexTag* d = DtexManager().CreateNew(kDtexGroup, "Sand", kNoTagId);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Save());
    TagEntry* entry = d->entry;
    ResourceRelease(d);
    // The saved tag's file, read whole so each case can start again from the good bytes.
    const std::string path = Local() + "detail textures/Sand";
    const Bytes good = ReadFile(path);
    // The file must reach past byte 83, the one the first case overwrites, 19 bytes into the data
    // after the 64-byte header.
    ASSERT_GT(good.size(), 64u + 20u);

    struct Case { const char* what; size_t at; u8 value; size_t cut; } cases[] = {
        {"stream length past the tag", 64 + 19, 0x7F, 0},
        {"stream cut short", 0, 0, 40},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        // A nonzero cut shortens the file by that many bytes; otherwise the single byte at 'at' is
        // overwritten.
        if (c.cut) bad.resize(bad.size() - c.cut);
        else bad[c.at] = c.value;
        WriteBytes(path, bad);
        // A forced poll makes the codex see the rewritten file before Acquire loads it.
        PollLocalFolder(true);
        // A failed load returns null and leaves no resource attached to the entry.
        EXPECT_EQ(DtexManager().Acquire(entry), nullptr) << c.what;
        EXPECT_EQ(FindTagAttachment(entry, kAttachResource), nullptr) << c.what;
    }
}

TEST_F(DtexTagTest, TheStreamsSizeWinsOverADisagreeingRecordAndTheNextSaveMendsIt)
{
    DtexTag* d = DtexManager().CreateNew(kDtexGroup, "Moss", kNoTagId);
    ASSERT_NE(d, nullptr);
    // Eight by four pixels whose 96 bytes, i * 7, are all different, so a wrong size or offset
    // shows in the comparison.
    std::vector<u8> px(8 * 4 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = u8(i * 7);
    ASSERT_TRUE(d->SetPixels(px.data(), 8, 4));
    ASSERT_TRUE(d->Save());
    TagEntry* entry = d->entry;
    ResourceRelease(d);
    const std::string path = Local() + "detail textures/Moss";
    Bytes bytes = ReadFile(path);
    // Record: width 300, height 2 (big-endian), fourth value 5.
    const u8 record[16] = {0, 0, 1, 44, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5};
    // The record right after the 64-byte header is overwritten in place, so the stream after it
    // still holds the 8 by 4 pixels.
    memcpy(&bytes[64], record, 16);
    WriteBytes(path, bytes);
    PollLocalFolder(true);

    // Loading takes 8 by 4 from the stream rather than from the record's width and height, and
    // keeps the record's fourth value.
    DtexTag* a = DtexManager().Acquire(entry);
    ASSERT_NE(a, nullptr);
    u32 w, h;
    const u8* got = a->GetPixels(&w, &h);
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 4u);
    EXPECT_EQ(std::vector<u8>(got, got + px.size()), px);
    EXPECT_EQ(a->fourth, 5u) << "the fourth value is carried";
    // Saving again writes the record from the loaded size and the carried fourth value.
    ASSERT_TRUE(a->Save());
    ResourceRelease(a);
    bytes = ReadFile(path);
    const u8 mended[16] = {0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 5};
    EXPECT_EQ(memcmp(&bytes[64], mended, 16), 0);
}

TEST_F(DtexTagTest, AReloadThatFailsKeepsThePixelsAndTextureItHad)
{
    DtexTextureHooks hooks = {MakeTexture, DestroyTexture};
    SetDtexTextureHooks(&hooks);
    gMade = gDestroyed = 0;
    DtexTag* d = DtexManager().CreateNew(kDtexGroup, "Loam", kNoTagId);
    ASSERT_NE(d, nullptr);
    std::vector<u8> px(8 * 4 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = u8(i * 5);
    ASSERT_TRUE(d->SetPixels(px.data(), 8, 4));
    // A fourth value of 7 lets each failed reload show that it was not overwritten.
    d->fourth = 7;
    ASSERT_TRUE(d->Save());
    // The texture made here must survive every failed reload below.
    void* texture = d->GetTexture();
    const std::string path = Local() + "detail textures/Loam";
    const Bytes good = ReadFile(path);

    // The last case keeps only 72 bytes: the 64-byte header and 8 bytes of the 16-byte record, so
    // the record itself is incomplete.
    struct Case { const char* what; size_t cut; size_t at; u8 value; } cases[] = {
        {"stream cut short", 40, 0, 0},
        {"stream length past the tag", 0, 64 + 19, 0x7F},
        {"record cut off", good.size() - 64 - 8, 0, 0},
    };
    for (const Case& c : cases) {
        // Names the case in every failure reported inside the loop.
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        if (c.cut) bad.resize(bad.size() - c.cut);
        else bad[c.at] = c.value;
        WriteBytes(path, bad);
        PollLocalFolder(true);
        // Each damaged file makes Load fail and leaves the pixels, size, fourth value and texture
        // untouched, with no texture destroyed.
        EXPECT_FALSE(d->Load());
        u32 w = 0, h = 0;
        const u8* got = d->GetPixels(&w, &h);
        EXPECT_EQ(w, 8u);
        EXPECT_EQ(h, 4u);
        // got is checked first, so lost pixels report a failure instead of being read.
        if (got) EXPECT_EQ(std::vector<u8>(got, got + px.size()), px);
        else ADD_FAILURE() << "the texture lost its pixels";
        EXPECT_EQ(d->fourth, 7u);
        EXPECT_EQ(d->GetTexture(), texture) << "nothing changed, so the texture stands";
        EXPECT_EQ(gDestroyed, 0);
    }

    // A good reload still replaces everything and makes the texture again.
    std::vector<u8> other(4 * 4 * 3, 33);
    // The new 4 by 4 pixels destroy the texture from before the loop and make another, which the
    // good reload must replace in turn.
    ASSERT_TRUE(d->SetPixels(other.data(), 4, 4));
    void* ofOther = d->GetTexture();
    const int destroyed = gDestroyed;
    WriteBytes(path, good);
    PollLocalFolder(true);
    // Loading the good file brings back the saved 8 by 4 pixels and destroys exactly the texture
    // of the 4 by 4 ones.
    ASSERT_TRUE(d->Load());
    u32 w = 0, h = 0;
    const u8* got = d->GetPixels(&w, &h);
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(std::vector<u8>(got, got + px.size()), px);
    EXPECT_EQ(gDestroyed, destroyed + 1) << "the texture of the replaced pixels is dropped";
    EXPECT_NE(d->GetTexture(), ofOther);
    ResourceRelease(d);
    SetDtexTextureHooks(nullptr);
}

// The run's manager is a function-local static made before the first resource registers, so
// it is destroyed after anything made later. Exiting while it still holds resources must not
// reach any such later static. The test runs alone in a new process, so that nothing of the
// tests before it was made first, and freed memory is filled, so a use after the end shows.
TEST_F(DtexTagTest, ExitingWhileTheManagerHoldsTexturesEndsCleanly)
{
    if (InFreshProcess()) {
        DtexTag* a = DtexManager().CreateNew(kDtexGroup, "Held", kNoTagId);
        DtexTag* b = DtexManager().CreateNew(kDtexGroup, "Also Held", kNoTagId);
        DtexTag* c = DtexManager().CreateNew(kDtexGroup, "Let Go", kNoTagId);
        // _exit skips static destructors, so a failed setup reports status 3 without reaching the
        // teardown under test.
        if (!a || !b || !c) _exit(3);
        ResourceRelease(c);
        std::filesystem::remove_all(root);  // the scratch folder only: the rest stays held
        // exit runs the static destructors, the manager's too, while two resources are still held;
        // the status is 0 only if that teardown ends normally.
        exit(0);
    }
    // The parent only starts the child and checks its exit status.
    EXPECT_EQ(RunThisTestInFreshProcess({"MALLOC_PERTURB_=165"}), 0);
}
