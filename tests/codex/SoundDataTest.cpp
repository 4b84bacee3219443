/*
 * Tests the sound tag reader and its exports. Tags built by the writer tool sit behind 64 filler
 * bytes and are read through an in-memory FILE, then checked for names, rates, channel order and
 * packet counts. The tests also cover the length and duration-text arithmetic, the refusal of tags
 * that break a rule or are cut short, and the export of each permutation to a WAV file in a temp
 * folder, confirmed with soxi when it is installed. TagBytes supplies the header that points at
 * the data, Make builds a tone permutation, and PutBe32 damages written bytes in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "codex/SoundData.h"
#include "tests/foundation/FileTestSupport.h"
#include "tools/SoundTagWriter.h"

using sound_writer::Permutation;
using sound_writer::SoundTagData;
using sound_writer::Tone;

namespace {

// The tag data behind 64 bytes of something else, as in a tag file.
struct TagBytes {
    // The 64 filler bytes come first, so Read has to seek to header.offset; a reader that started
    // at byte 0 would parse the filler.
    explicit TagBytes(const std::string& data) : bytes(std::string(64, 'x') + data)
    {
        header.offset = 64;
        header.size = u32(data.size());
    }
    int ReadInto(SoundData* sound)
    {
        // The FILE reads straight from the string's buffer, so bytes must not be resized or
        // destroyed before the fclose below.
        FILE* f = fmemopen(&bytes[0], bytes.size(), "rb");
        int ok = sound->Read(f, &header);
        fclose(f);
        return ok;
    }
    std::string bytes;
    TagHeader header = {};
};

// A rate of 0 still yields samples because the tone is made at 8000 Hz, while rateHz keeps the 0
// the test asked for.
Permutation Make(const char* name, u16 channels, u32 rate, u32 frames)
{
    Permutation p;
    p.name = name;
    p.channels = channels;
    p.rateHz = rate;
    p.samples = Tone(channels, rate ? rate : 8000, frames, 440);
    return p;
}

void PutBe32(std::string* s, size_t at, u32 v)
{
    // Writes the most significant byte first: i = 0 shifts by 24 and i = 3 by 0, so 0x08000000
    // becomes 08 00 00 00. There is no bounds check, so at + 4 must lie within the string.
    for (int i = 0; i < 4; ++i) (*s)[at + i] = char(v >> (24 - 8 * i));
}

// Gives the export tests the dir folder and the Path helper used below.
class SoundExport : public TempFolderTest {};

}  // namespace

TEST(SoundWriter, EncodedPacketsDecodeCloseToTheSource)
{
    Permutation p = Make("Tone", 2, 22050, 640);
    const std::string packets = sound_writer::EncodePackets(p);
    // 640 frames in packets of 64 samples make 10 packets per channel, so 20 for two channels, at
    // 34 bytes each.
    ASSERT_EQ(packets.size(), 20u * 34u);
    FILE* f = fmemopen(const_cast<char*>(packets.data()), packets.size(), "rb");
    // 20 packets of 64 samples is 1280 values, the same as 640 stereo frames.
    std::vector<s16> back(20 * 64);
    ASSERT_TRUE(ReadIma4Samples(back.data(), 2, 20, f));
    fclose(f);
    double worst = 0;
    // Compares the decoded output with the source, sample for sample in the same interleaved
    // order, and keeps the largest absolute difference.
    for (size_t i = 64; i < back.size(); ++i) worst = std::max(worst, std::fabs(double(back[i]) - p.samples[i]));
    EXPECT_LT(worst, 600.0) << "past the first packet the coder has found its step";
}

TEST(SoundData, ReadsPermutationsWithNamesFormatsAndSamples)
{
    std::vector<Permutation> perms = {Make("Footstep", 1, 22050, 22050 / 2), Make("Thunder", 2, 44100, 700),
                                      Make("Silent", 1, 11025, 0)};
    TagBytes tag(SoundTagData(perms));
    SoundData sound;
    ASSERT_TRUE(tag.ReadInto(&sound));
    ASSERT_EQ(sound.records.count, 3u);
    ASSERT_EQ(sound.names.count, 3u);
    EXPECT_STREQ(sound.names[0].name, "Footstep");
    EXPECT_STREQ(sound.names[1].name, "Thunder");
    EXPECT_EQ(SoundRate(sound.records[0]), 22050u);
    EXPECT_EQ(SoundRate(sound.records[1]), 44100u);
    EXPECT_EQ(sound.records[1].channels, 2u);
    // 700 frames need ceil(700 / 64) = 11 packets per channel (704 frames), so 22 packets for
    // stereo.
    EXPECT_EQ(sound.records[1].packets, 2u * 11u);
    EXPECT_EQ(sound.records[2].packets, 0u);
    // A permutation with no frames gets no packets and leaves samples null instead of pointing at
    // an empty buffer.
    EXPECT_EQ(sound.records[2].samples, nullptr);
    // The stereo samples come back interleaved in the channels' order.
    const s16* s = sound.records[1].samples;
    ASSERT_NE(s, nullptr);
    double errorLeft = 0, errorSwapped = 0;
    // Even indices are the left channel. Starting at 128 skips the first packet of both channels,
    // and 1400 is 700 frames times 2.
    for (size_t i = 128; i < 1400; i += 2) {
        errorLeft += std::fabs(double(s[i]) - perms[1].samples[i]);
        errorSwapped += std::fabs(double(s[i]) - perms[1].samples[i + 1]);
    }
    // The left channel must match the left source at least four times better than it matches the
    // right source, which rules out swapped channels.
    EXPECT_LT(errorLeft * 4, errorSwapped);

    // Reading again replaces everything.
    TagBytes one(SoundTagData({Make("Only", 1, 8000, 64)}));
    // The same SoundData is read a second time, so the old three records must not linger.
    ASSERT_TRUE(one.ReadInto(&sound));
    EXPECT_EQ(sound.records.count, 1u);
    EXPECT_STREQ(sound.names[0].name, "Only");
}

TEST(SoundData, LengthIsWholeSecondsAndZeroWithoutARate)
{
    // rateFixed holds the rate with 16 fraction bits. Seconds are 64 samples per packet, divided
    // by the channel count, divided by the whole hertz.
    struct Case { u32 packets, channels, rateFixed, seconds; } cases[] = {
        {0, 1, 44100u << 16, 0},
        {3600u * 32000 / 64, 1, 32000u << 16, 3600},
        {2 * 689, 2, 44100u << 16, 0},            // 689 frames of 64: just under a second
        {2 * 690, 2, 44100u << 16, 1},
        {1000, 1, 0, 0},                          // rate 0: no division
        {1000, 1, 0xFFFF, 0},                     // a fraction of a hertz is no rate either
        {0x04000000, 1, 44100u << 16, 97391},     // 2^32 samples: counted past 32 bits
    };
    // Tracing 690 stereo packets: each channel gets 690 × 64 = 44160 frames, and 44160 / 44100 is
    // 1 whole second, while 689 packets give 44096 frames and 0 seconds. The last case needs 2^26
    // × 64 = 2^32 samples, so it fails unless the count is kept wider than 32 bits.
    for (const auto& c : cases) {
        SoundRecord r = {};
        r.packets = c.packets;
        r.channels = u16(c.channels);
        r.rate = c.rateFixed;
        EXPECT_EQ(SoundData::GetLength(r), c.seconds) << c.packets << " packets at " << (c.rateFixed >> 16);
    }
}

TEST(SoundData, DurationsShowHoursFromAnHourOn)
{
    struct Case { u32 seconds; const char* text; } cases[] = {
        {0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {3599, "59:59"}, {3600, "01:00:00"}, {97391, "27:03:11"}};
    // Under an hour the text is mm:ss. 97391 seconds is 27 × 3600 = 97200 plus 191, which gives
    // 27:03:11, so the hours are not capped at 24.
    for (const auto& c : cases) EXPECT_STREQ(SoundData::DurationText(c.seconds).c_str(), c.text) << c.seconds;
}

TEST(SoundData, TagsBreakingARuleOrReachingPastTheirDataAreRefused)
{
    // edit changes the permutations before they are written, and damage changes the written bytes
    // afterwards. Each case uses exactly one of the two.
    struct Case {
        const char* what;
        void (*edit)(std::vector<Permutation>*);
        void (*damage)(std::string*);
    } cases[] = {
        {"stereo record whose flag bit 0 is clear", [](std::vector<Permutation>* p) { (*p)[1].flags = 0; }, nullptr},
        {"8 bits per sample", [](std::vector<Permutation>* p) { (*p)[0].bitsPerSample = 8; }, nullptr},
        {"three channels", [](std::vector<Permutation>* p) { (*p)[0].channels = 3; }, nullptr},
        {"empty record without channels", [](std::vector<Permutation>* p) { (*p)[2].channels = 0; }, nullptr},
        {"empty record of 8 bits", [](std::vector<Permutation>* p) { (*p)[2].bitsPerSample = 8; }, nullptr},
        {"packet count past the data", [](std::vector<Permutation>* p) { (*p)[0].packetsOverride = 1000; }, nullptr},
        {"packet count whose samples wrap 32 bits",
         [](std::vector<Permutation>* p) { (*p)[0].packetsOverride = 0x02000001; }, nullptr},
        {"packet count of 2^32 - 1", [](std::vector<Permutation>* p) { (*p)[0].packetsOverride = 0xFFFFFFFFu; },
         nullptr},
        {"count past the data", nullptr, [](std::string* s) { PutBe32(s, 36, 0x08000000); }},
        {"count of 2^32 - 1", nullptr, [](std::string* s) { PutBe32(s, 36, 0xFFFFFFFFu); }},
        {"names offset past the data", nullptr, [](std::string* s) { PutBe32(s, 40, u32(s->size()) - 40); }},
        {"sounds offset past the data", nullptr, [](std::string* s) { PutBe32(s, 20, 0xFFFFFFF0u); }},
        {"data cut inside the packets", nullptr, [](std::string* s) { s->resize(s->size() - 1); }},
        {"data cut inside the header", nullptr, [](std::string* s) { s->resize(40); }},
    };
    for (const Case& c : cases) {
        // Every case starts from the same three permutations: A mono, B stereo and C empty. The
        // empty one is what the empty-record rules need.
        std::vector<Permutation> perms = {Make("A", 1, 22050, 300), Make("B", 2, 44100, 200), Make("C", 1, 8000, 0)};
        if (c.edit) c.edit(&perms);
        std::string data = SoundTagData(perms);
        if (c.damage) c.damage(&data);
        TagBytes tag(data);
        SoundData sound;
        // The reader has to refuse each broken tag outright instead of reading what it can.
        EXPECT_FALSE(tag.ReadInto(&sound)) << c.what;
    }
    // The undamaged tag reads, so each refusal above is the damage's doing.
    TagBytes good(SoundTagData({Make("A", 1, 22050, 300), Make("B", 2, 44100, 200), Make("C", 1, 8000, 0)}));
    SoundData sound;
    EXPECT_TRUE(good.ReadInto(&sound));
}

TEST_F(SoundExport, WavFilesCarryTheRecordsFormatAndSoxAgrees)
{
    // Rain's 1000 frames round up to 16 packets, which is 1024 frames. Drip's 100 frames become 2
    // packets, which is 128 frames.
    TagBytes tag(SoundTagData({Make("Rain", 2, 44100, 1000), Make("Drip", 1, 22050, 100)}));
    SoundData sound;
    ASSERT_TRUE(tag.ReadInto(&sound));
    // A null list with a count of 0 exports every permutation. The result is the number of failed
    // files, and 0 means both were written.
    ASSERT_EQ(sound.ExportPermutations(dir.c_str(), nullptr, 0, nullptr), 0u);
    const Bytes rain = ReadFile(Path("Rain.wav"));
    // 44 header bytes, plus 16 packets × 64 frames × 2 channels × 2 bytes.
    ASSERT_EQ(rain.size(), 44u + 16u * 64 * 2 * 2);
    u32 rate;
    // The canonical 44-byte WAV header keeps the sample rate at byte 24 in little-endian order.
    // memcpy reads it in host order.
    memcpy(&rate, &rain[24], 4);
    EXPECT_EQ(rate, 44100u);
    // The WAV payload must be exactly the decoded samples, byte for byte.
    EXPECT_EQ(memcmp(&rain[44], sound.records[0].samples, rain.size() - 44), 0);

    // Without soxi the checks above still count and the test ends here.
    if (!RequireThirdPartyTool("soxi")) return;
    struct Case { const char* file; const char* rate; const char* channels; const char* samples; } cases[] = {
        {"Rain.wav", "Sample Rate    : 44100", "Channels       : 2", "1024 samples"},
        {"Drip.wav", "Sample Rate    : 22050", "Channels       : 1", "128 samples"},
    };
    for (const auto& c : cases) {
        // The path is quoted for the shell because soxi runs through Capture.
        const std::string info = Capture("soxi '" + Path(c.file) + "'");
        EXPECT_NE(info.find(c.rate), std::string::npos) << info;
        EXPECT_NE(info.find(c.channels), std::string::npos) << info;
        EXPECT_NE(info.find(c.samples), std::string::npos) << info;
        EXPECT_NE(info.find("16-bit Signed"), std::string::npos) << info;
    }
}

TEST_F(SoundExport, NamesAreCleanedRepeatsKeptApartAndFailuresNamed)
{
    // Seven permutations, including a path escape, "..", an empty name, a repeated name, a control
    // character and an empty sound.
    TagBytes tag(SoundTagData({Make("../up/and out", 1, 8000, 64), Make("..", 1, 8000, 64), Make("", 1, 8000, 64),
                               Make("Twin", 1, 8000, 64), Make("Twin", 1, 8000, 64), Make("Bell\x07", 1, 8000, 64),
                               Make("Empty", 1, 8000, 0)}));
    SoundData sound;
    ASSERT_TRUE(tag.ReadInto(&sound));
    ASSERT_EQ(sound.ExportPermutations(dir.c_str(), nullptr, 0, nullptr), 0u);
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files.insert(e.path().filename().string());
    // Slashes and the control character become '_'. ".." and the empty name both clean to "_", so
    // the second one is numbered " 2", the same as the repeated Twin. The empty permutation writes
    // no file.
    const std::set<std::string> expected = {".._up_and out.wav", "_.wav", "_ 2.wav", "Twin.wav", "Twin 2.wav",
                                            "Bell_.wav"};
    EXPECT_EQ(files, expected) << "nothing outside the folder, nothing for the empty permutation";

    // Index 3 is the first Twin and index 6 is the empty sound.
    const u32 only[] = {3, 6};
    ScopedDynArray<String> failed;
    const std::string missing = Path("gone");
    // Only Twin fails to reach the missing folder. The empty permutation writes nothing and so
    // cannot fail, and the failed name carries no " 2" because the other Twin was not selected.
    EXPECT_EQ(sound.ExportPermutations(missing.c_str(), only, 2, &failed), 1u);
    ASSERT_EQ(failed.count, 1u);
    EXPECT_STREQ(failed[0].c_str(), "Twin.wav");
}
