// The structure editor's collection cache: shared entries with counted references, collections
// freed with their last reference, ids that name nothing or a damaged tag, and 'core' tags
// resolved to the collection they name. Headless, so the sanitizer build checks the counting.
#include "tests/codex/CodexFixture.h"

#include "StructDefSupport.h"

#include "collection/Collection.h"
#include "codex/LocalFolder.h"
#include "codex/TagFiles.h"
#include "collection/Sequence.h"
#include "tagedit/StructCollections.h"

namespace {

class CollectionCacheTest : public CodexTest {
protected:
    void SetUp() override
    {
        CodexTest::SetUp();
        Put("collections", "One", FourCC(".256"), 1, CollectionTagBytes({"Walk"}));
        Put("collections", "Broken", FourCC(".256"), 3, Data("not a collection"));
        ByteBuilder core;
        core.U32(1);
        for (int i = 0; i < 190; ++i) core.U16(0);
        Put("collection references", "Core", FourCC("core"), 77, core.bytes);
        Put("collection references", "Short", FourCC("core"), 78, Data("short"));
        ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    }
    void TearDown() override
    {
        EXPECT_EQ(CollectionCacheEntryCount(), 0u);
        ClearCollectionCache();
        CodexTest::TearDown();
    }
    void Put(const char* folder, const char* name, u32 group, u32 id, const Bytes& data)
    {
        WriteBytes(Local() + folder + "/" + name, Concat(TagHeaderBytes(name, group, id, 64, u32(data.size())), data));
    }
};

}  // namespace

TEST_F(CollectionCacheTest, HoldersShareOneEntryAndTheLastReleaseFreesIt)
{
    Collection* a = AcquireCollection(1);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetSequenceCount(), 1u);
    EXPECT_STREQ(a->GetSequence(0)->name, "Walk");
    EXPECT_EQ(AcquireCollection(1), a);
    EXPECT_EQ(CollectionCacheEntryCount(), 1u);
    EXPECT_EQ(CollectionCacheReferences(1), 2);
    EXPECT_TRUE(ReleaseCollection(1));
    EXPECT_TRUE(IsCollectionCached(1));  // the other holder keeps it
    EXPECT_TRUE(ReleaseCollection(1));
    EXPECT_FALSE(IsCollectionCached(1));
    EXPECT_FALSE(ReleaseCollection(1));  // nothing left to release: no underflow
}

TEST_F(CollectionCacheTest, MissingAndDamagedCollections)
{
    EXPECT_EQ(AcquireCollection(2), nullptr);  // no such tag: nothing cached
    EXPECT_FALSE(IsCollectionCached(2));
    EXPECT_EQ(AcquireCollection(3), nullptr);  // found but unreadable: a reference to nothing
    EXPECT_TRUE(IsCollectionCached(3));
    EXPECT_EQ(AcquireCollection(3), nullptr);
    EXPECT_EQ(CollectionCacheReferences(3), 2);
    EXPECT_TRUE(ReleaseCollection(3));
    EXPECT_TRUE(ReleaseCollection(3));
}

TEST_F(CollectionCacheTest, CoreTagsResolveToTheirCollection)
{
    EXPECT_EQ(ResolveCoreCollection(77), 1u);
    EXPECT_EQ(ResolveCoreCollection(78), 0xFFFFFFFFu);  // shorter than a 'core' record
    EXPECT_EQ(ResolveCoreCollection(79), 0xFFFFFFFFu);
}

namespace {

struct ChangeCounter : SignalListener {
    int heard = 0;
    void OnChanged() { ++heard; }
};

// Writes the tag's data as a tag editor's save does.
bool Rewrite(u32 id, const Bytes& data)
{
    TagEntry* entry = FindTag(FourCC(".256"), id);
    if (!entry) return false;
    TagHeader header;
    GetTagHeader(entry, &header);
    FILE* f = BeginTagWrite(entry, &header, nullptr);
    if (!f) return false;
    const bool written = fwrite(data.data(), 1, data.size(), f) == data.size();
    return FinishTagWrite(entry, &header, written) && written;
}

}  // namespace

// A written collection tag is read again the next time the cache serves it, once for all its
// holders, and those who list it hear of the write; serving it again reads nothing. A damaged
// tag written whole is served whole.
TEST_F(CollectionCacheTest, AWrittenCollectionIsReadAgainOnceWhenNextServed)
{
    ChangeCounter counter;
    CollectionTagsChanged().Connect<&ChangeCounter::OnChanged>(&counter);
    Collection* a = AcquireCollection(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(AcquireCollection(3), nullptr);
    const u32 reads = CollectionTagReads();
    EXPECT_EQ(AcquireCollection(1), a);
    EXPECT_EQ(CollectionTagReads(), reads) << "a collection held was read again";

    const u32 changes = CollectionTagChanges();
    ASSERT_TRUE(Rewrite(1, CollectionTagBytes({"Walk", "Run"})));
    EXPECT_EQ(counter.heard, 1);
    EXPECT_NE(CollectionTagChanges(), changes);
    EXPECT_EQ(CollectionTagReads(), reads) << "the write itself read the collection";
    Collection* b = AcquireCollection(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CollectionTagReads(), reads + 1);
    ASSERT_EQ(b->GetSequenceCount(), 2u);
    EXPECT_STREQ(b->GetSequence(1)->name, "Run");
    EXPECT_EQ(CachedCollection(1), b);  // what the earlier holders are served now
    EXPECT_EQ(AcquireCollection(1), b);
    EXPECT_EQ(CollectionTagReads(), reads + 1);
    EXPECT_EQ(CollectionCacheReferences(1), 4);

    ASSERT_TRUE(Rewrite(3, CollectionTagBytes({"Mend"})));
    Collection* mended = AcquireCollection(3);
    ASSERT_NE(mended, nullptr);
    EXPECT_STREQ(mended->GetSequence(0)->name, "Mend");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ReleaseCollection(1));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(ReleaseCollection(3));
    // Holding nothing, the cache no longer listens: a write tells no one.
    ASSERT_TRUE(Rewrite(1, CollectionTagBytes({"Walk"})));
    EXPECT_EQ(counter.heard, 2);
}

// While something that lists collections watches, the cache hears collection tags though it
// holds none: a collection named but missing takes no entry, and its list must hear it come.
TEST_F(CollectionCacheTest, AWatchedCacheHoldingNothingHearsACollectionCreated)
{
    ChangeCounter counter;
    CollectionTagsChanged().Connect<&ChangeCounter::OnChanged>(&counter);
    EXPECT_EQ(AcquireCollection(5), nullptr);
    ASSERT_EQ(CollectionCacheEntryCount(), 0u);
    WatchCollectionTags(true);
    const u32 changes = CollectionTagChanges();
    Put("collections", "Reef", FourCC(".256"), 5, CollectionTagBytes({"Swim"}));
    PollLocalFolder(true);
    EXPECT_EQ(counter.heard, 1);
    EXPECT_NE(CollectionTagChanges(), changes);
    Collection* reef = AcquireCollection(5);
    ASSERT_NE(reef, nullptr);
    EXPECT_STREQ(reef->GetSequence(0)->name, "Swim");
    EXPECT_TRUE(ReleaseCollection(5));
    WatchCollectionTags(false);
    // Unwatched and holding nothing again: a write tells no one.
    ASSERT_TRUE(Rewrite(5, CollectionTagBytes({"Swim", "Dive"})));
    EXPECT_EQ(counter.heard, 1);
}
