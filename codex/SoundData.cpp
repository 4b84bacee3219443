/*
 * Reads sound tags from a stream into a SoundData and exports their permutations as WAV files.
 * Read checks and loads the header and the name records, then hands the sound records and their
 * IMA4 packets to ReadPermutations, which decodes each permutation into a sample buffer the record
 * owns. GetLength and DurationText give a playing time. ExportFiles picks one unique file name per
 * permutation, and ExportPermutations writes those files through ExportWav. Free and
 * FreeSampleBuffers release the sample buffers, and ReadPermutations frees any earlier ones before
 * it reads.
 */
#include "codex/SoundData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codex/Archive.h"
#include "codex/TagData.h"
#include "foundation/Files.h"
#include "foundation/Ima4.h"
#include "foundation/StringUtil.h"
#include "foundation/WavFile.h"

namespace {

// Byte sizes of a record on disk, used to check counts against the tag's size before anything is
// read.
constexpr u32 kSoundRecordDiskSize = 32;
constexpr u32 kSoundNameDiskSize = 32;

// The most packets a record may hold: its samples must be countable in the 32 bits of a WAV
// file's sizes and allocatable in the 32-bit build.
constexpr u64 kMaxSoundPackets = 0xFFFFFFFFull / (kIma4SamplesPerPacket * sizeof(s16));

}  // namespace

int SoundData::Read(FILE* stream, const TagHeader* h)
{
    if (!stream || !h) return 0;
    if (!TagDataHolds(h, 0, 64) || !SeekTagData(stream, h, 0) ||
        !ReadRecords(&header, 1, kSoundHeaderDescriptor, stream))
        return 0;
    const u32 n = header.count;
    if (n > 0) {
        // The product is taken in 64 bits, so a huge count cannot wrap to a small size that passes
        // the check.
        if (!TagDataHolds(h, header.namesOffset, u64(n) * kSoundNameDiskSize)) return 0;
        if (!SeekTagData(stream, h, header.namesOffset)) return 0;
        names.SetExact(n);
        // ReadRecords answers the bytes it read, so a short read fails here.
        if (ReadRecords(names.data, n, kSoundNameDescriptor, stream) != u64(n) * kSoundNameDiskSize) return 0;
        if (!TagDataHolds(h, header.soundsOffset, u64(n) * kSoundRecordDiskSize)) return 0;
        if (!SeekTagData(stream, h, header.soundsOffset)) return 0;
    } else {
        names.Free();
    }
    // The bytes from the sound records to the end of the tag's data; with no records no offset is
    // used.
    const u64 left = n > 0 ? u64(h->size) - header.soundsOffset : 0;
    if (!ReadPermutations(&records, stream, n, left)) return 0;
    // Every record is checked here, even one without packets, which ReadPermutations skips.
    for (const SoundRecord& r : records)
        if (r.channels < 1 || r.bitsPerSample != 16) return 0;
    return 1;
}

int SoundData::ReadPermutations(DynArray<SoundRecord>* list, FILE* stream, u32 count, u64 dataLeft)
{
    // The old buffers are freed before the list shrinks; otherwise they would leak.
    FreeSampleBuffers(list, 0, list->count);
    list->SetExact(0);
    if (count == 0) return 1;
    const u64 recordBytes = u64(count) * kSoundRecordDiskSize;
    if (recordBytes > dataLeft) return 0;
    list->SetExact(count);
    // Zeroed so that every samples pointer starts null: after a failure part way, Free releases
    // exactly the buffers that were allocated.
    memset(list->data, 0, sizeof(SoundRecord) * count);
    if (ReadRecords(list->data, count, kSoundRecordDescriptor, stream) != recordBytes) return 0;

    // Every record's packets must be in the tag before any of them is allocated.
    u64 packetBytes = 0;
    for (const SoundRecord& r : *list) {
        if (!r.packets) continue;
        // This bound keeps the byte count computed below within 32 bits.
        if (r.packets > kMaxSoundPackets) return 0;
        if (r.channels < 1 || r.channels > 2 || r.bitsPerSample != 16 || !(r.flags & kSoundFlagHasData)) return 0;
        packetBytes += u64(r.packets) * kIma4PacketBytes;
    }
    // This cannot underflow, because recordBytes was checked against dataLeft above. With two
    // records, 64 bytes are taken off before the packets are counted.
    if (packetBytes > dataLeft - recordBytes) return 0;

    for (SoundRecord& r : *list) {
        if (!r.packets) continue;
        const u64 bytes = u64(r.packets) * kIma4SamplesPerPacket * sizeof(s16);
        // Matters only where size_t is 32 bits.
        if (bytes > SIZE_MAX) return 0;
        r.samples = static_cast<s16*>(malloc(size_t(bytes)));
        if (!r.samples || !ReadIma4Samples(r.samples, r.channels, r.packets, stream)) return 0;
    }
    return 1;
}

u32 SoundData::GetLength(const SoundRecord& record)
{
    const u32 rate = SoundRate(record);
    if (!rate || !record.channels) return 0;
    // For example, 1000 packets give 64000 samples; in stereo that is 32000 per channel, which at
    // 16000 Hz is 2 seconds. The division truncates.
    return u32(u64(record.packets) * kIma4SamplesPerPacket / record.channels / rate);
}

String SoundData::DurationText(u32 seconds)
{
    // For example, 3725 gives "01:02:05" and 125 gives "02:05".
    if (seconds >= 3600) return FormatString("%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return FormatString("%02u:%02u", seconds / 60, seconds % 60);
}

int SoundData::ExportWav(const SoundRecord& record, const char* path)
{
    // A WAV file of 0 Hz would be written but not played by anything.
    if (!record.samples || !record.packets || record.packets > kMaxSoundPackets || !SoundRate(record)) return 0;
    PcmBuffer buffer;
    InitPcmBuffer(&buffer, 16, SoundRate(record), record.channels, record.samples,
                  record.packets * kIma4SamplesPerPacket);
    return WriteWavFile(&buffer, path) != 0;
}

void SoundData::FreeSampleBuffers(DynArray<SoundRecord>* list, u32 first, u32 count)
{
    // Stops at the end of the list, whatever range is asked for.
    for (u32 i = first; i < first + count && i < list->count; ++i) FreeAndNull(list->data[i].samples);
}

void SoundData::Free()
{
    FreeSampleBuffers(&records, 0, records.count);
    records.Free();
    names.Free();
}

String SoundData::FileName(u32 permutation) const
{
    // An index past the names gives an empty name, which CleanArchiveFileName still turns into a
    // usable file name.
    return CleanArchiveFileName(permutation < names.count ? names[permutation].name : "");
}

void SoundData::ExportFiles(const u32* list, u32 count, DynArray<u32>* permutations, DynArray<String>* files) const
{
    if (!list) count = records.count;
    for (u32 k = 0; k < count; ++k) {
        const u32 i = list ? list[k] : k;
        if (i >= records.count || !records[i].samples) continue;  // nothing to write
        const String base = FileName(i);
        String name = FormatString("%s.wav", base.c_str());
        // Two permutations named "hit" give "hit.wav" and "hit 2.wav". Names already in files from
        // an earlier call also count as taken.
        for (u32 copy = 2; files->IndexOf(name) >= 0; ++copy) name = FormatString("%s %u.wav", base.c_str(), copy);
        permutations->Push(i);
        files->Push(name);
    }
}

u32 SoundData::ExportPermutations(const char* folder, const u32* list, u32 count, DynArray<String>* failed,
                                  bool keepExisting) const
{
    ScopedDynArray<u32> permutations;
    ScopedDynArray<String> files;
    ExportFiles(list, count, &permutations, &files);
    u32 failures = 0;
    for (u32 k = 0; k < files.count; ++k) {
        const String path = FormatString("%s/%s", folder, files[k].c_str());
        // A path that exists is skipped and not counted as a failure.
        if (keepExisting && IsDirectory(path.c_str(), -1)) continue;
        if (!ExportWav(records[permutations[k]], path.c_str())) {
            ++failures;
            if (failed) failed->Push(files[k]);
        }
    }
    return failures;
}
