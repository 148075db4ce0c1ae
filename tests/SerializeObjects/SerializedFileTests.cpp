// Serialized files: written by the writer and read back (from disk and from memory blocks), the header
// and metadata checks of every format version, and reading single objects from intact and corrupt data.
#include "tests/SerializeObjects/SerializeTestSupport.h"

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/File.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace
{
typedef std::vector<UInt8> Bytes;

// The type of the argument decides how many bytes are written, which is why callers cast sizes to
// UInt32. Bytes go out in the host's order, unlike the header words, which PutBigEndian lays out
// explicitly.
template <class T> void Append(Bytes& out, T value)
{
    const UInt8* bytes = reinterpret_cast<const UInt8*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}
void AppendString(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
// Overwrites four bytes that must already exist; it does not grow the vector. The value 12 becomes
// 0, 0, 0, 12.
void PutBigEndian(Bytes& out, size_t position, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        out[position + static_cast<size_t>(i)] = static_cast<UInt8>(value >> (24 - 8 * i));
}

// One entry of the object table. Metadata() writes it as 20 bytes, or 24 with wide file IDs, and
// the size checks below rely on these numbers. byteStart counts from the start of the file, so 12
// is the first byte after the header.
struct RawObject
{
    uint64_t fileID = 1;
    SInt32 byteStart = 12;
    SInt32 byteSize = 0;
    UInt32 typeID = 0;
    SInt16 classID = CLASS_TestShortReader;
    UInt16 destroyed = 0;
};

// A serialized file assembled field by field, so that tests can state each field (or break it).
struct RawFile
{
    UInt32 version = 8;
    UInt8 byteOrder = 0;
    // A file that lists objects has to carry the version the loader expects, unless it is opened
    // as built-in resources or announces type trees.
    std::string engineVersion = "3.3.0f4";
    UInt32 platform = 9;
    UInt32 typeTreeFlag = 0;
    // Keep this 0 for versions below 7. The flag itself is not written there, but Metadata() would
    // still widen the file IDs and the reader could not know.
    UInt32 wideIDs = 0;
    std::vector<RawObject> objects;
    std::vector<FileIdentifier> externals;
    std::string trailing;
    // The object data area (starts at offset 12, right after the header).
    Bytes data;
    // When set, replaces the metadata entirely.
    bool useMetadataOverride = false;
    Bytes metadataOverride;

    // Lays out the metadata as the chosen version has it. Version 5 adds the GUID, the type and
    // the trailing string, version 6 the asset path, version 7 the engine version and the wide-ID
    // flag, and version 8 the platform. The order of the appends is the file format, so moving one
    // shifts all fields after it.
    Bytes Metadata() const
    {
        if (useMetadataOverride)
            return metadataOverride;
        Bytes out;
        Append(out, byteOrder);
        if (version >= 7)
            AppendString(out, engineVersion);
        if (version >= 8)
            Append(out, platform);
        Append(out, typeTreeFlag);
        if (version >= 7)
            Append(out, wideIDs);
        Append(out, static_cast<UInt32>(objects.size()));
        for (const RawObject& object : objects)
        {
            if (wideIDs != 0)
                Append(out, object.fileID);
            else
                Append(out, static_cast<UInt32>(object.fileID));
            Append(out, object.byteStart);
            Append(out, object.byteSize);
            Append(out, object.typeID);
            Append(out, object.classID);
            Append(out, object.destroyed);
        }
        Append(out, static_cast<UInt32>(externals.size()));
        for (const FileIdentifier& identifier : externals)
        {
            if (version >= 6)
                AppendString(out, identifier.assetPath);
            if (version >= 5)
            {
                for (UInt32 word : identifier.guid.data)
                    Append(out, word);
                Append(out, identifier.type);
            }
            AppendString(out, identifier.pathName);
        }
        if (version >= 5)
            AppendString(out, trailing);
        return out;
    }

    Bytes Build() const
    {
        // The metadata goes last in the file but is built first, because its size belongs in the
        // header. The header holds the metadata size, the whole file size including the header,
        // and the version. For OneShortReaderFile() that is 50 bytes of metadata after 12 of
        // header and 8 of data, so the words are 50, 70 and 8.
        const Bytes metadata = Metadata();
        Bytes out(12, 0);
        out.insert(out.end(), data.begin(), data.end());
        out.insert(out.end(), metadata.begin(), metadata.end());
        PutBigEndian(out, 0, static_cast<UInt32>(metadata.size()));
        PutBigEndian(out, 4, static_cast<UInt32>(out.size()));
        PutBigEndian(out, 8, version);
        return out;
    }
};

// A file over one memory block (files in these tests stay below 102400 bytes), at a base offset.
struct MemoryFile
{
    // The block pointer refers into this vector, so the struct must not be copied and the vector
    // must not change size while the file is in use. The file is declared last and is therefore
    // destroyed before the bytes it reads.
    Bytes bytes;
    UInt8* blocks[1] = {nullptr};
    SerializedFile file;

    bool Open(const Bytes& fileBytes, UInt32 baseOffset = 0, UInt32 options = 0)
    {
        // The filler in front is not zero, so a reader that ignored the base offset would meet
        // 0x77 bytes in place of the header. The size passed below includes this filler.
        bytes.assign(baseOffset, 0x77);
        bytes.insert(bytes.end(), fileBytes.begin(), fileBytes.end());
        blocks[0] = bytes.data();
        return file.InitializeMemoryBlocks("test.assets", blocks, bytes.size(), baseOffset, options);
    }
};

// The data of a TestShortReader (it writes two SInt32, reads one) and its entry.
RawFile OneShortReaderFile()
{
    RawFile raw;
    // The values 1 and 2 as little-endian words. The entry covers the first one alone, which is
    // exactly what the class reads back, so an unchanged file loads without a size complaint.
    raw.data = {1, 0, 0, 0, 2, 0, 0, 0};
    RawObject object;
    object.fileID = 3;
    object.byteStart = 12;
    object.byteSize = 4;
    raw.objects.push_back(object);
    return raw;
}

std::string TemporaryPath(const char* name)
{
    // The process ID keeps test programs that run at the same time apart. The same name gives the
    // same path within one run, and the caller removes the file.
    return (std::filesystem::temp_directory_path() /
            (std::string("quelt-transfer-") + std::to_string(getpid()) + "-" + name))
        .string();
}

// ---- written files -------------------------------------------------------------------------------------

TEST(SerializedFileWrite, WrittenObjectsReadBackWithTheirReferences)
{
    TestEveryField* asset = NewObject<TestEveryField>();
    TestReferrer* referrer = NewObject<TestReferrer>();
    // The two objects refer to each other, so each one's reference has to survive being written
    // into the same file.
    asset->FillWithSampleValues(referrer->GetInstanceID());
    referrer->m_Target = PPtr<Object>::FromInstanceID(asset->GetInstanceID());
    referrer->m_Payload = {1, 2, 3};
    const SInt32 outsideID = -5000; // an object of another file

    // The local IDs 10 and 20 must match the IDs given to WriteObject below, and index 0 stands
    // for the file itself. The outside object has index 1.
    ScopedReferenceConversion conversion(
        {{asset->GetInstanceID(), {0, 10}}, {referrer->GetInstanceID(), {0, 20}}, {outsideID, {1, 7}}});
    // Replaces the ID that FillWithSampleValues stored, so that one reference of the asset leads
    // out of the file.
    asset->m_Immediate.SetInstanceID(outsideID);

    SerializedFile writer;
    ASSERT_TRUE(writer.InitializeWrite(0));
    // Written out of file-ID order: the table is sorted anyway.
    ASSERT_TRUE(writer.WriteObject(*referrer, 20));
    ASSERT_TRUE(writer.WriteObject(*asset, 10));
    FileIdentifier other;
    other.pathName = "library/other.assets";
    other.guid = QueltGUID(1, 2, 3, 4);
    other.type = 2;
    writer.AddExternalRef(other);
    const std::string path = TemporaryPath("written.assets");
    ASSERT_TRUE(writer.WriteFile(path));

    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(path, ResourceImageGroup(), 16384, 4, 0));
    EXPECT_EQ(file.GetFormatVersion(), 8u);
    EXPECT_EQ(file.GetEngineVersion(), "3.3.0f4");
    EXPECT_EQ(file.GetTargetPlatform(), 9);
    ASSERT_EQ(file.GetObjectTable().size(), 2u);
    // Object data starts on multiples of eight, whatever the size of the object before it.
    for (const auto& entry : file.GetObjectTable())
        EXPECT_EQ(entry.second.byteStart % 8, 0) << "object " << entry.first;
    EXPECT_EQ(file.GetClassID(10), CLASS_TestEveryField);
    EXPECT_EQ(file.GetHighestID(), 20);
    ASSERT_EQ(file.GetExternalRefs().size(), 1u);
    EXPECT_EQ(file.GetExternalRefs()[0].pathName, "library/other.assets");
    EXPECT_EQ(file.GetExternalRefs()[0].guid, QueltGUID(1, 2, 3, 4));
    EXPECT_EQ(file.GetExternalRefs()[0].type, 2);

    Object* read = nullptr;
    // Starts as true so that the check below proves ReadObject set it to false.
    bool changed = true;
    ASSERT_TRUE(file.ReadObject(10, 3001, kCreateObjectDefault, true, nullptr, &changed, read));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(changed);
    EXPECT_EQ(read->GetInstanceID(), 3001);
    EXPECT_TRUE(read->IsPersistent());
    EXPECT_EQ(Object::IDToPointer(3001), read);
    TestEveryField& copy = *static_cast<TestEveryField*>(read);
    EXPECT_EQ(copy.m_Text, asset->m_Text);
    EXPECT_EQ(copy.m_Map, asset->m_Map);
    // Element 7 was filled with 7 * 0.5 = 3.5 and stands for the whole matrix.
    EXPECT_EQ(copy.m_Matrix.GetPtr()[7], asset->m_Matrix.GetPtr()[7]);
    EXPECT_EQ(copy.m_Blob, asset->m_Blob);
    // References went out as file-local pairs and came back through the conversion.
    EXPECT_EQ(copy.m_Reference.GetInstanceID(), referrer->GetInstanceID());
    EXPECT_EQ(copy.m_Structs[0].m_Target.GetInstanceID(), referrer->GetInstanceID());
    EXPECT_EQ(copy.m_Immediate.GetInstanceID(), outsideID);

    Object* readReferrer = nullptr;
    // The flag pointer may be null. The copy's target is the original asset and not the copy with
    // ID 3001, because the conversion table maps (0, 10) back to the original's instance ID. That
    // is why the originals and the table stay in place until all checks are done.
    ASSERT_TRUE(file.ReadObject(20, 3002, kCreateObjectDefault, true, nullptr, nullptr, readReferrer));
    EXPECT_EQ(static_cast<TestReferrer*>(readReferrer)->m_Target.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(static_cast<TestReferrer*>(readReferrer)->m_Payload, referrer->m_Payload);

    DestroyObjectForTest(read);
    DestroyObjectForTest(readReferrer);
    DestroyObjectForTest(asset);
    DestroyObjectForTest(referrer);
    std::remove(path.c_str());
}

TEST(SerializedFileWrite, AFileInMemoryBlocksReadsFromItsBaseOffset)
{
    TestReferrer* referrer = NewObject<TestReferrer>();
    referrer->m_Payload = {4, 5};
    SerializedFile writer;
    writer.InitializeWrite(0);
    ASSERT_TRUE(writer.WriteObject(*referrer, 1));
    Bytes bytes;
    ASSERT_TRUE(writer.WriteToMemory(bytes));

    // The same bytes are opened behind no filler, 8 bytes and 40 bytes. The offsets stored in the
    // file stay as written, so the reader has to add the base to each of them.
    for (UInt32 base : {0u, 8u, 40u})
    {
        SCOPED_TRACE(base);
        MemoryFile memory;
        ASSERT_TRUE(memory.Open(bytes, base));
        EXPECT_TRUE(memory.file.IsMemoryBlocks());
        Object* read = nullptr;
        ASSERT_TRUE(memory.file.ReadObject(1, 0, kCreateObjectDefault, false, nullptr, nullptr, read));
        EXPECT_EQ(static_cast<TestReferrer*>(read)->m_Payload, referrer->m_Payload);
        DestroyObjectForTest(read);
    }
    DestroyObjectForTest(referrer);
}

TEST(SerializedFileWrite, RefusesBadFileIDsAndFilesNotOpenForWriting)
{
    ScopedLogCapture log;
    TestReferrer* referrer = NewObject<TestReferrer>();
    SerializedFile writer;
    // Refused because InitializeWrite has not been called yet.
    EXPECT_FALSE(writer.WriteObject(*referrer, 1));
    writer.InitializeWrite(0);
    EXPECT_FALSE(writer.WriteObject(*referrer, 0));
    EXPECT_FALSE(writer.WriteObject(*referrer, -3));
    EXPECT_TRUE(writer.WriteObject(*referrer, 1));
    // A repeated ID is refused and does not replace the first object, so the table stays at one
    // entry.
    EXPECT_FALSE(writer.WriteObject(*referrer, 1));
    EXPECT_EQ(writer.GetObjectTable().size(), 1u);
    // One line for each of the four refusals, and none for the write that succeeded.
    EXPECT_EQ(log.Messages().size(), 4u);
    DestroyObjectForTest(referrer);
}

// ---- header and metadata -------------------------------------------------------------------------------

struct RejectCase
{
    const char* what;
    // Builds the file when the loop reaches the case, so each case starts from fresh data.
    std::function<Bytes()> build;
    const char* message; // a part of the one logged line
};

TEST(SerializedFileHeader, BrokenFilesAreRejectedWithOneLine)
{
    // Changes the fields before the file is built, so the header sizes still agree with the
    // contents and just the changed field can cause the rejection. The change is captured by value
    // because the returned function outlives this call.
    auto withObject = [](std::function<void(RawFile&, RawObject&)> change)
    {
        return [change]()
        {
            RawFile raw = OneShortReaderFile();
            // The reference to the entry becomes invalid once a case adds another object, so cases
            // that do so work through the RawFile alone.
            change(raw, raw.objects[0]);
            return raw.Build();
        };
    };
    // Changes the finished bytes, so the header can be made to disagree with what follows it.
    auto patched = [](std::function<void(Bytes&)> change)
    {
        return [change]()
        {
            Bytes bytes = OneShortReaderFile().Build();
            change(bytes);
            return bytes;
        };
    };
    // Replaces the whole metadata and lists no objects, for text or numbers that stop too early.
    auto metadataOf = [](Bytes metadata)
    {
        return [metadata]()
        {
            RawFile raw;
            raw.useMetadataOverride = true;
            raw.metadataOverride = metadata;
            return raw.Build();
        };
    };
    const char* const kStructural = "test.assets' can not be loaded";
    const RejectCase cases[] = {
        {"11 bytes", [] { return Bytes(11, 0); }, kStructural},
        {"M 0, F 12",
         []
         {
             // The header is consistent in itself, with the right length and an accepted version;
             // what it lacks is any metadata.
             Bytes bytes(12, 0);
             PutBigEndian(bytes, 4, 12);
             PutBigEndian(bytes, 8, 8);
             return bytes;
         },
         kStructural},
        {"M all ones", patched([](Bytes& b) { PutBigEndian(b, 0, 0xFFFFFFFFu); }), kStructural},
        {"F not the length", patched([](Bytes& b) { b.push_back(0); }), kStructural},
        {"M above F", patched([](Bytes& b) { PutBigEndian(b, 0, static_cast<UInt32>(b.size() + 1)); }),
         kStructural},
        {"version 1", patched([](Bytes& b) { PutBigEndian(b, 8, 1); }), kStructural},
        {"version 9", patched([](Bytes& b) { PutBigEndian(b, 8, 9); }), kStructural},
        {"big-endian", withObject([](RawFile& r, RawObject&) { r.byteOrder = 1; }), "big-endian"},
        {"byte order 2", withObject([](RawFile& r, RawObject&) { r.byteOrder = 2; }), kStructural},
        {"engine version unterminated", metadataOf({0, '3', '.', '3'}), kStructural},
        {"metadata ends in the platform", metadataOf({0, 'x', 0, 9, 0}), kStructural},
        {"object count past the metadata",
         []
         {
             // The count says 1000 entries; the metadata holds one.
             RawFile raw = OneShortReaderFile();
             // Metadata() returns the override once the flag is set, so the regular metadata has
             // to be taken before that. The later cases that edit the metadata keep the same
             // order.
             raw.metadataOverride = raw.Metadata();
             raw.useMetadataOverride = true;
             const size_t countOffset =
                 1 + 8 + 4 + 4 + 4; // order, "3.3.0f4\0", platform, type trees, wide IDs
             // 1000 entries of 20 bytes would need 20000 bytes, while 25 bytes follow the count.
             const UInt32 huge = 1000;
             std::memcpy(raw.metadataOverride.data() + countOffset, &huge, 4);
             return raw.Build();
         },
         "object count"},
        {"start negative", withObject([](RawFile&, RawObject& o) { o.byteStart = -1; }), kStructural},
        {"size negative", withObject([](RawFile&, RawObject& o) { o.byteSize = -4; }), kStructural},
        {"start plus size overflows",
         withObject(
             [](RawFile&, RawObject& o)
             {
                 // The sum is 0x80000010, which does not fit a signed 32-bit integer. Wrapped
                 // around it would be negative and would pass a plain comparison with the end of
                 // the data.
                 o.byteStart = 0x7FFFFFF0;
                 o.byteSize = 0x20;
             }),
         kStructural},
        {"object past the data", withObject([](RawFile&, RawObject& o) { o.byteSize = 9; }), kStructural},
        {"file ID 0", withObject([](RawFile&, RawObject& o) { o.fileID = 0; }), kStructural},
        {"file ID 2^31", withObject([](RawFile&, RawObject& o) { o.fileID = 0x80000000u; }), kStructural},
        {"IDs descending",
         withObject(
             [](RawFile& r, RawObject&)
             {
                 r.objects.push_back(r.objects[0]);
                 // The second entry gets ID 2 after ID 3. The copy is otherwise valid, so the
                 // order is all that is wrong.
                 r.objects[1].fileID = 2;
             }),
         "strictly ascending"},
        {"IDs repeated", withObject([](RawFile& r, RawObject&) { r.objects.push_back(r.objects[0]); }),
         "strictly ascending"},
        {"trailing string unterminated",
         withObject(
             [](RawFile& r, RawObject&)
             {
                 r.metadataOverride = r.Metadata();
                 r.useMetadataOverride = true;
                 // The trailing string is empty here, so the last byte of the metadata is its
                 // terminating zero.
                 r.metadataOverride.back() = 'x';
             }),
         kStructural},
        {"external path unterminated",
         withObject(
             [](RawFile& r, RawObject&)
             {
                 r.externals.resize(1);
                 r.externals[0].pathName = "abc";
                 r.metadataOverride = r.Metadata();
                 r.useMetadataOverride = true;
                 r.metadataOverride.resize(r.metadataOverride.size() -
                                           2); // drops the path's NUL and the trailer
             }),
         kStructural},
        {"platform 10", withObject([](RawFile& r, RawObject&) { r.platform = 10; }), "another build target"},
        {"engine version differs", withObject([](RawFile& r, RawObject&) { r.engineVersion = "3.2.0f1"; }),
         "Invalid serialized file version. File: \"none\". Expected version: 3.3.0f4. Actual version: "
         "3.2.0f1."},
    };
    for (const RejectCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.build();
        // Created after the build and before the file, so it sees what opening logs and outlives
        // the file object.
        ScopedLogCapture log;
        MemoryFile memory;
        EXPECT_FALSE(memory.Open(bytes));
        EXPECT_TRUE(memory.file.GetObjectTable().empty());
        EXPECT_TRUE(memory.file.GetExternalRefs().empty());
        // Stops the test on a mismatch, since the next line takes the first message. The count is
        // checked before ReadObject below is called, so anything that call logs is not part of it.
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find(c.message), std::string::npos) << log.Messages()[0];
        Object* object = nullptr;
        // A file that failed to open must refuse reads as well and leave the caller's pointer
        // null.
        EXPECT_FALSE(memory.file.ReadObject(3, 0, kCreateObjectDefault, true, nullptr, nullptr, object));
        EXPECT_EQ(object, nullptr);
    }
}

TEST(SerializedFileHeader, HugeCountsAreRefusedBeforeAnythingIsReserved)
{
    // The second count times 20 is 4294967300, which is 4 in 32 bits. Five bytes follow the count
    // in this file, so a check made on the wrapped product would let the count through.
    for (UInt32 count : {0xFFFFFFFFu, 0x0CCCCCCDu /* x 20 wraps a 32-bit product */})
    {
        RawFile raw;
        Bytes metadata = raw.Metadata();
        // The object count follows the byte order (1), the engine version with its zero (8), the
        // platform, the type-tree flag and the wide-ID flag (4 each), which makes offset 21.
        std::memcpy(metadata.data() + 21, &count, 4);
        raw.useMetadataOverride = true;
        raw.metadataOverride = metadata;
        ScopedLogCapture log;
        MemoryFile memory;
        EXPECT_FALSE(memory.Open(raw.Build()));
        EXPECT_EQ(log.Count("object count"), 1);
    }
    // The same for the external references.
    RawFile raw;
    Bytes metadata = raw.Metadata();
    const UInt32 count = 0x7FFFFFFF;
    // With no objects listed, the external count comes directly after the object count, at 21 + 4
    // = 25.
    std::memcpy(metadata.data() + 25, &count, 4);
    raw.useMetadataOverride = true;
    raw.metadataOverride = metadata;
    ScopedLogCapture log;
    MemoryFile memory;
    EXPECT_FALSE(memory.Open(raw.Build()));
    EXPECT_EQ(log.Count("external reference count"), 1);
}

TEST(SerializedFileHeader, EveryAcceptedVersionReadsItsOwnFields)
{
    // Version 1 is left out because it is rejected, as the table of broken files shows.
    for (UInt32 version : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
    {
        SCOPED_TRACE(version);
        RawFile raw = OneShortReaderFile();
        raw.version = version;
        FileIdentifier external;
        external.assetPath = "Assets/Other.prefab";
        external.guid = QueltGUID(9, 8, 7, 6);
        external.type = 3;
        external.pathName = "library/other";
        // Two equal entries, with the second one checked below. It reads correctly only if the
        // reader used up exactly the bytes this version has for the first, and the trailing string
        // then checks the end of the second.
        raw.externals = {external, external};
        raw.trailing = "trailer";
        ScopedLogCapture log;
        MemoryFile memory;
        // Before version 7 there is no engine version, so a file with objects needs the built-in option.
        const UInt32 options = version < 7 ? UInt32(kBuiltinResourcesFile) : 0u;
        ASSERT_TRUE(memory.Open(raw.Build(), 0, options));
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_EQ(memory.file.GetFormatVersion(), version);
        ASSERT_EQ(memory.file.GetExternalRefs().size(), 2u);
        const FileIdentifier& read = memory.file.GetExternalRefs()[1];
        EXPECT_EQ(read.pathName, "library/other");
        // Fields the version does not have must keep their default values instead of taking bytes
        // from a neighbour.
        EXPECT_EQ(read.assetPath, version >= 6 ? "Assets/Other.prefab" : "");
        EXPECT_EQ(read.guid, version >= 5 ? external.guid : QueltGUID());
        EXPECT_EQ(read.type, version >= 5 ? 3 : 0);
        EXPECT_EQ(memory.file.GetTrailingString(), version >= 5 ? "trailer" : "");
        EXPECT_EQ(memory.file.GetEngineVersion(), version >= 7 ? "3.3.0f4" : "");
        EXPECT_TRUE(memory.file.IsAvailable(3));
    }
}

TEST(SerializedFileHeader, EngineVersionCheckAppliesOnlyToListedObjectsWithoutTypeTrees)
{
    {
        // Version 6 with an object and no built-in option: the empty version fails the check.
        RawFile raw = OneShortReaderFile();
        raw.version = 6;
        ScopedLogCapture log;
        MemoryFile memory;
        EXPECT_FALSE(memory.Open(raw.Build()));
        // The full stop right after the colon and space shows that the reported version is empty.
        EXPECT_EQ(log.Count("Actual version: ."), 1);
    }
    {
        // No objects: any engine version passes.
        RawFile raw;
        raw.engineVersion = "1.0.0";
        MemoryFile memory;
        EXPECT_TRUE(memory.Open(raw.Build()));
    }
    {
        // Type trees announced: the message, and no version check.
        RawFile raw = OneShortReaderFile();
        raw.engineVersion = "1.0.0";
        // Just the flag is set; Metadata() writes no type-tree data after it, and the file must
        // still open.
        raw.typeTreeFlag = 1;
        ScopedLogCapture log;
        MemoryFile memory;
        EXPECT_TRUE(memory.Open(raw.Build()));
        EXPECT_EQ(
            log.Count(
                "Serialized file contains typetree's but the target can't use them. Will ignore typetrees."),
            1);
        EXPECT_EQ(log.Messages().size(), 1u);
    }
}

TEST(SerializedFileHeader, WideFileIDsKeepTheirLow32Bits)
{
    RawFile raw = OneShortReaderFile();
    raw.wideIDs = 1;
    // The low half of 2^32 + 5 is 5, which becomes the file ID. The wide flag above makes
    // Metadata() write all eight bytes.
    raw.objects[0].fileID = (uint64_t(1) << 32) + 5;
    MemoryFile memory;
    ASSERT_TRUE(memory.Open(raw.Build()));
    EXPECT_TRUE(memory.file.IsAvailable(5));
    EXPECT_EQ(memory.file.GetHighestID(), 5);
}

// ---- reading objects -------------------------------------------------------------------------------------

TEST(SerializedFileReadObject, AnObjectThatReadsFewerBytesLogsTheCountOnce)
{
    RawFile raw = OneShortReaderFile();
    // The entry now claims both words, but the class reads four bytes and stops. Such a mismatch
    // is logged and the object is still delivered, unlike a read that runs past its entry.
    raw.objects[0].byteSize = 8;
    MemoryFile memory;
    ASSERT_TRUE(memory.Open(raw.Build()));
    ScopedLogCapture log;
    Object* object = nullptr;
    EXPECT_TRUE(memory.file.ReadObject(3, 0, kCreateObjectDefault, true, nullptr, nullptr, object));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<TestShortReader*>(object)->m_First, 1);
    EXPECT_EQ(log.Count("position - byteStart != info.byteSize"), 1);
    EXPECT_EQ(log.Messages().size(), 1u);
    DestroyObjectForTest(object);
}

TEST(SerializedFileReadObject, OptionsAndFlagsReachTheObject)
{
    // A file option and a creation mode, with the options word TestShortReader records while it is
    // read and the hide flags it should end up with.
    struct OptionCase
    {
        UInt32 fileOptions;
        ObjectCreationMode mode;
        UInt32 expectedOptions;
        int expectedHideFlags;
    };
    // Compared with the first row, the second adds the bit 0x800000 and the third adds 0x1000000.
    // Just the built-in file also sets the hide flags.
    const OptionCase cases[] = {
        {0, kCreateObjectDefault, 0x101, 0},
        {0, kCreateObjectFromNonMainThread, 0x800101, 0},
        {kBuiltinResourcesFile, kCreateObjectDefault, 0x1000101, Object::kAllHideFlags},
    };
    for (const OptionCase& c : cases)
    {
        SCOPED_TRACE(c.expectedOptions);
        MemoryFile memory;
        ASSERT_TRUE(memory.Open(OneShortReaderFile().Build(), 0, c.fileOptions));
        Object* object = nullptr;
        ASSERT_TRUE(memory.file.ReadObject(3, 0, c.mode, false, nullptr, nullptr, object));
        EXPECT_EQ(static_cast<TestShortReader*>(object)->m_SeenOptions, c.expectedOptions);
        EXPECT_EQ(object->GetHideFlags(), c.expectedHideFlags);
        // The false passed to ReadObject is what leaves the object non-persistent; the
        // written-file test passes true and expects the opposite.
        EXPECT_FALSE(object->IsPersistent());
        if (c.mode == kCreateObjectFromNonMainThread)
            delete_object_internal(object); // never entered in the table
        else
            DestroyObjectForTest(object);
    }
}

TEST(SerializedFileReadObject, CutOrCorruptObjectDataNeverYieldsAnObject)
{
    // A referrer whose payload count says more than its entry holds, and one whose entry is cut short.
    TestReferrer* referrer = NewObject<TestReferrer>();
    referrer->m_Payload = {1, 2, 3, 4};
    // Real object bytes are the starting point, so each case breaks one thing in otherwise valid
    // data. The source object is no longer needed once they are taken.
    const Bytes objectBytes = WriteObjectBytes(*referrer);
    DestroyObjectForTest(referrer);

    struct CorruptCase
    {
        const char* what;
        std::function<void(RawFile&)> change;
    };
    // The payload count starts at byte 8, after the eight bytes of the reference. Setting its low
    // byte to 0x40 turns 4 into 64, filling it with 0x7F gives a large positive number, and 0xFF
    // gives -1. Cutting six bytes ends the entry in the middle of a four-byte element.
    const CorruptCase cases[] = {
        {"entry shorter than the data", [](RawFile& raw) { raw.objects[0].byteSize -= 6; }},
        {"count larger than the bytes", [](RawFile& raw) { raw.data[8] = 0x40; }},
        {"huge count", [](RawFile& raw) { std::memset(raw.data.data() + 8, 0x7F, 4); }},
        {"negative count", [](RawFile& raw) { std::memset(raw.data.data() + 8, 0xFF, 4); }},
    };
    for (const CorruptCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RawFile raw;
        raw.data = objectBytes;
        RawObject entry;
        entry.fileID = 1;
        entry.byteSize = static_cast<SInt32>(objectBytes.size());
        entry.classID = CLASS_TestReferrer;
        raw.objects.push_back(entry);
        // Runs after the entry has been added, because the first case edits raw.objects[0].
        c.change(raw);
        MemoryFile memory;
        // Opening checks the header and the table but not the contents of objects, so the damage
        // must show up in ReadObject.
        ASSERT_TRUE(memory.Open(raw.Build()));

        ScopedLogCapture log;
        Object* object = nullptr;
        EXPECT_FALSE(memory.file.ReadObject(1, 4001, kCreateObjectDefault, true, nullptr, nullptr, object));
        EXPECT_EQ(object, nullptr);
        // The failed object must not stay registered under the ID it was to get.
        EXPECT_EQ(Object::IDToPointer(4001), nullptr);
        EXPECT_GE(log.Count("[Position out of bounds!]"), 1);

        // An object given by the caller stays the caller's.
        TestReferrer* given = NewObject<TestReferrer>();
        // ReadObject takes a reference to an Object pointer, so a TestReferrer pointer can't be
        // passed directly. On failure it must neither clear this pointer nor free the object,
        // which is destroyed below.
        Object* givenObject = given;
        EXPECT_FALSE(memory.file.ReadObject(1, 0, kCreateObjectDefault, true, nullptr, nullptr, givenObject));
        EXPECT_EQ(givenObject, given);
        DestroyObjectForTest(given);
    }
}

TEST(SerializedFileReadObject, UnknownClassesDestroyedAndUnlistedObjects)
{
    RawFile raw = OneShortReaderFile();
    for (SInt16 classID : {SInt16(191), SInt16(-5), SInt16(30000), SInt16(ClassID(NamedObject))})
    {
        RawObject entry = raw.objects[0];
        // Continues from the last entry, which gives the IDs 4 to 7 and keeps the table strictly
        // ascending. The four entries share the data range of the first.
        entry.fileID = raw.objects.back().fileID + 1;
        entry.classID = classID;
        raw.objects.push_back(entry);
    }
    // Set after the loop, because the loop copies the first entry and would otherwise mark the
    // copies as destroyed too.
    raw.objects[0].destroyed = 1;
    MemoryFile memory;
    ASSERT_TRUE(memory.Open(raw.Build()));

    ScopedLogCapture log;
    Object* object = nullptr;
    EXPECT_FALSE(
        memory.file.ReadObject(3, 0, kCreateObjectDefault, true, nullptr, nullptr, object)); // destroyed
    EXPECT_FALSE(
        memory.file.ReadObject(99, 0, kCreateObjectDefault, true, nullptr, nullptr, object)); // unlisted
    // Destroyed and unlisted IDs are refused without a message; a class that can't be produced,
    // tested next, does log one.
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_FALSE(memory.file.ReadObject(4, 0, kCreateObjectDefault, true, nullptr, nullptr, object));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(log.Count("Could not produce class with ID 191"), 1);
    EXPECT_FALSE(memory.file.ReadObject(5, 0, kCreateObjectDefault, true, nullptr, nullptr, object));
    EXPECT_EQ(log.Count("Could not produce class with ID -5"), 1);

    // Only the IDs whose classes can be produced, and not the destroyed one.
    std::vector<SInt32> ids;
    memory.file.GetAllFileIDs(ids);
    // ID 3 is destroyed, and the classes of 4 to 7, including 30000 and NamedObject, can't be
    // produced.
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(memory.file.IsAvailable(3));
    // The stored class ID is reported even if no such class exists, while an unlisted file ID
    // gives -1.
    EXPECT_EQ(memory.file.GetClassID(4), 191);
    EXPECT_EQ(memory.file.GetClassID(42), -1);
}

TEST(SerializedFileReadObject, DestroyObjectMarksListedAndUnlistedIDs)
{
    MemoryFile memory;
    ASSERT_TRUE(memory.Open(OneShortReaderFile().Build()));
    std::vector<SInt32> ids;
    memory.file.GetAllFileIDs(ids);
    EXPECT_EQ(ids, std::vector<SInt32>{3});
    EXPECT_FALSE(memory.file.IsDirty());

    EXPECT_TRUE(memory.file.DestroyObject(3));
    EXPECT_FALSE(memory.file.IsAvailable(3));
    EXPECT_TRUE(memory.file.IsDirty());
    // ID 1 is not in the table, so the result is false, yet an entry marked as destroyed is added
    // for it. The table therefore grows to two entries, with 1 sorted in front of 3.
    EXPECT_FALSE(memory.file.DestroyObject(1));
    EXPECT_FALSE(memory.file.IsAvailable(1));
    ASSERT_EQ(memory.file.GetObjectTable().size(), 2u);
    EXPECT_EQ(memory.file.GetObjectTable().front().first, 1);
    // Emptied first, so that the check below sees just what this call delivers.
    ids.clear();
    memory.file.GetAllFileIDs(ids);
    EXPECT_TRUE(ids.empty());
}

TEST(SerializedFileReadObject, AByteSwappedFileReadsNoObjects)
{
    MemoryFile memory;
    // The option asks for byte-swapping although the file is little-endian. Opening still
    // succeeds, and the refusal comes when an object is read, whereas a file marked big-endian is
    // already rejected on opening.
    ASSERT_TRUE(memory.Open(OneShortReaderFile().Build(), 0, kSwapEndianess));
    ScopedLogCapture log;
    Object* object = nullptr;
    EXPECT_FALSE(memory.file.ReadObject(3, 0, kCreateObjectDefault, true, nullptr, nullptr, object));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(log.Count("byte-swapping"), 1);
}
} // namespace
