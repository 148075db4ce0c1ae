/*
 * Reads and writes serialized files, laid out as a big-endian header, the objects' bytes and then
 * little-endian metadata at the end. One of the Initialize calls must come first; for reading it
 * leads through FinalizeInit to ReadHeader, which checks the file and fills m_Objects, the table
 * sorted by file ID that the lookups search. ReadObject then finds an entry, produces the object
 * and streams its bytes into it. For writing, WriteObject collects bytes in m_WriteData and
 * entries in the same table, and WriteToMemory joins them with metadata and header.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// Built by shifts, so the result does not depend on the machine's byte order: 00 00 01 02 gives
// 258.
UInt32 FromBigEndian(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

// Overwrites four bytes in place; `out` must already reach to position + 4.
void StoreBigEndian(std::vector<UInt8>& out, size_t position, UInt32 value)
{
    out[position + 0] = static_cast<UInt8>(value >> 24);
    out[position + 1] = static_cast<UInt8>(value >> 16);
    out[position + 2] = static_cast<UInt8>(value >> 8);
    out[position + 3] = static_cast<UInt8>(value);
}

// Reads the little-endian metadata fields from a buffer; every read is bounded by the buffer's end and
// a failed read fails all later ones.
class MetadataReader
{
public:
    // The buffer is not copied and must outlive the reader.
    MetadataReader(const UInt8* data, size_t size) : m_Data(data), m_Size(size) {}

    template <class T> bool Read(T& value)
    {
        // Reset first, so that a failed read leaves zero and not a stale value.
        value = T();
        if (m_Failed || BytesLeft() < sizeof(T))
            return Fail();
        // Copied bytewise because fields that follow a string can lie at any alignment. The bytes
        // are taken in the machine's own order, which must therefore be little-endian.
        std::memcpy(&value, m_Data + m_Position, sizeof(T));
        m_Position += sizeof(T);
        return true;
    }
    // A NUL-terminated string that must end inside the buffer.
    bool ReadString(std::string& value)
    {
        value.clear();
        if (m_Failed)
            return false;
        const void* end = std::memchr(m_Data + m_Position, 0, BytesLeft());
        if (end == nullptr)
            return Fail();
        const size_t length = static_cast<size_t>(static_cast<const UInt8*>(end) - (m_Data + m_Position));
        value.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
        // The extra 1 steps over the NUL, which is not part of the value.
        m_Position += length + 1;
        return true;
    }
    // True when `count` entries of at least `entrySize` bytes can lie in the bytes left.
    bool CountFits(UInt32 count, size_t entrySize) const
    {
        // Multiplied in 64 bits: a count of 0xFFFFFFFF times 24 would wrap in 32 bits and could
        // seem to fit.
        return !m_Failed && static_cast<uint64_t>(count) * entrySize <= BytesLeft();
    }
    // Can not wrap below zero, since the position advances only after a read was found to fit.
    size_t BytesLeft() const { return m_Size - m_Position; }

private:
    bool Fail()
    {
        // The failure sticks, so a caller may make several reads in a row and test just the last
        // one.
        m_Failed = true;
        return false;
    }

    const UInt8* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Failed = false;
};

class MetadataWriter
{
public:
    template <class T> void Write(T value)
    {
        // The argument's type decides how many bytes are stored, which is why callers cast to the
        // exact width that ReadHeader expects.
        const UInt8* bytes = reinterpret_cast<const UInt8*>(&value);
        m_Data.insert(m_Data.end(), bytes, bytes + sizeof(T));
    }
    void WriteString(const std::string& value)
    {
        // The value must hold no NUL of its own, because ReadString stops at the first one.
        m_Data.insert(m_Data.end(), value.begin(), value.end());
        m_Data.push_back(0);
    }
    const std::vector<UInt8>& Data() const { return m_Data; }

private:
    std::vector<UInt8> m_Data;
};

// Lets lower_bound compare a table entry with a bare file ID.
bool LessFileID(const std::pair<SInt32, SerializedFile::ObjectInfo>& entry, SInt32 fileID)
{
    return entry.first < fileID;
}
} // namespace

SerializedFile::~SerializedFile() = default;

// ---- initialisation ---------------------------------------------------------------------------------

bool SerializedFile::InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages,
                                    size_t cacheSize, size_t cacheCount, UInt32 options)
{
    m_PathName = path;
    m_Store = std::make_unique<FileCacherRead>(path, cacheSize, cacheCount);
    // The group holds plain pointers, so the images must stay alive as long as objects are read
    // from this file.
    m_ResourceImages = resourceImages;
    return FinalizeInit(options);
}

bool SerializedFile::InitializeMemoryBlocks(const std::string& path, UInt8** blocks, size_t size,
                                            UInt32 baseOffset, UInt32 options)
{
    m_PathName = path;
    m_MemoryBlocks = 1;
    // The file begins this far into the blocks. ReadHeader and ReadObject add it to their
    // positions, and the file must run to the end of the store.
    m_BaseOffset = baseOffset;
    m_Store = std::make_unique<MemoryCacherReadBlocks>(blocks, size);
    return FinalizeInit(options);
}

bool SerializedFile::InitializeWrite(UInt32 options)
{
    m_PathName = "(written file)";
    m_Writable = true;
    // Keeps room for the header, so that object offsets already count from the start of the file.
    // WriteToMemory fills in the words later.
    m_WriteData.assign(kHeaderSize, 0);
    m_TargetPlatform = static_cast<SInt32>(kPlayerTargetPlatform);
    return FinalizeInit(options);
}

bool SerializedFile::FinalizeInit(UInt32 options)
{
    // These values stand for a file being written; ReadHeader replaces both with what it finds in
    // a file being read.
    m_FormatVersion = kCurrentFormatVersion;
    m_EngineVersion = kEngineVersion;
    m_ByteSwapped = (options & kSwapEndianess) != 0 ? 1 : 0;
    m_Options = options | kSerializedFileOptions;
    // Only the two reading initialisers create a store; a file being written has no header to
    // check yet.
    if (m_Store)
        return ReadHeader();
    return true;
}

// Logs why the file is refused, naming the failed check's own line, and answers false.
#define REJECT_FILE(check) (QUELT_LOG(RejectionMessage(check), __FILE__, kLogModeError), ClearRejectedFile())

std::string SerializedFile::RejectionMessage(const char* check) const
{
    return "The serialized file '" + m_PathName + "' can not be loaded: " + check + ".";
}

bool SerializedFile::ClearRejectedFile()
{
    // Drops entries accepted before the failed check, so that lookups find nothing in a refused
    // file. The false returned here becomes the value of REJECT_FILE's comma expression.
    m_Objects.clear();
    m_Externals.clear();
    return false;
}

bool SerializedFile::ReadHeader()
{
    const uint64_t length = m_Store->GetFileLength();
    const uint64_t base = m_BaseOffset;
    if (length < kHeaderSize || base + kHeaderSize > length)
        return REJECT_FILE("the file is shorter than its header");

    UInt8 header[kHeaderSize];
    ReadFileCache(*m_Store, header, m_BaseOffset, kHeaderSize);
    // Three words at offsets 0, 4 and 8, big-endian unlike the metadata fields.
    const UInt32 metadataSize = FromBigEndian(header);
    const UInt32 fileSize = FromBigEndian(header + 4);
    const UInt32 version = FromBigEndian(header + 8);
    m_FormatVersion = version;

    if (metadataSize == 0xFFFFFFFFu)
        return REJECT_FILE("the metadata size is invalid");
    // The file must fill the store exactly from its base: with base 4096 and a file size of 1000,
    // the length has to be 5096. A truncated file or extra bytes at the end are refused.
    if (uint64_t(fileSize) + base != length)
        return REJECT_FILE("the file size in the header differs from the file's length");
    // Must come before the subtraction that gives dataEnd, which would otherwise wrap.
    if (metadataSize > fileSize)
        return REJECT_FILE("the metadata is larger than the file");
    if (version == 1 || version > kCurrentFormatVersion)
        return REJECT_FILE("the format version is not supported");
    if (metadataSize < 1)
        return REJECT_FILE("the metadata is empty");

    // The metadata takes the last bytes of the file, so object data ends where it starts: 1000
    // bytes with 200 of metadata give 800.
    const UInt32 dataEnd = fileSize - metadataSize;
    std::vector<UInt8> metadata(metadataSize);
    ReadFileCache(*m_Store, metadata.data(), m_BaseOffset + dataEnd, metadataSize);
    MetadataReader reader(metadata.data(), metadata.size());

    UInt8 byteOrder = 0;
    reader.Read(byteOrder);
    if (byteOrder == 1)
        return REJECT_FILE("its metadata is big-endian and this player has no byte-swapping reader");
    if (byteOrder != 0)
        return REJECT_FILE("the byte order mark is invalid");

    // Removes the default set by FinalizeInit, since files before version 7 do not record an
    // engine version.
    m_EngineVersion.clear();
    if (version >= 7 && !reader.ReadString(m_EngineVersion))
        return REJECT_FILE("the engine version does not end inside the metadata");

    // Files before version 8 carry no platform, so they skip this check.
    if (version >= 8)
    {
        UInt32 platform = 0;
        if (!reader.Read(platform))
            return REJECT_FILE("the metadata ends inside the target platform");
        m_TargetPlatform = static_cast<SInt32>(platform);
        if (platform != kPlayerTargetPlatform)
        {
            ErrorString(
                "The file can not be loaded because it was created for another build target that is not "
                "compatible with this platform.\nPlease make sure to build asset bundles using the build "
                "target platform that it is used by.");
            // This refusal logs its own message instead of using REJECT_FILE, so it clears the
            // table itself.
            m_Objects.clear();
            return false;
        }
    }

    UInt32 typeTreeFlag = 0;
    if (!reader.Read(typeTreeFlag))
        return REJECT_FILE("the metadata ends inside the type-tree flag");
    if (typeTreeFlag != 0)
        ErrorString(
            "Serialized file contains typetree's but the target can't use them. Will ignore typetrees.");

    UInt32 wideIDs = 0;
    if (version >= 7 && !reader.Read(wideIDs))
        return REJECT_FILE("the metadata ends inside the 64-bit IDs flag");

    UInt32 objectCount = 0;
    if (!reader.Read(objectCount))
        return REJECT_FILE("the metadata ends inside the object count");
    // An entry is a 4-byte ID, 12 bytes for byteStart, byteSize and typeID, and 4 for classID and
    // isDestroyed together, 20 in all. A wide ID takes 8 bytes and makes it 24.
    const size_t entrySize = wideIDs != 0 ? 24 : 20;
    // Tested before the loop, so that a corrupt count is refused before any entry is added.
    if (!reader.CountFits(objectCount, entrySize))
        return REJECT_FILE("the object count is larger than the metadata holds");

    m_Objects.clear();
    for (UInt32 i = 0; i < objectCount; ++i)
    {
        UInt32 fileID = 0;
        if (wideIDs != 0)
        {
            uint64_t wideID = 0;
            reader.Read(wideID);
            fileID = static_cast<UInt32>(wideID);
        }
        else
            reader.Read(fileID);
        ObjectInfo info;
        reader.Read(info.byteStart);
        reader.Read(info.byteSize);
        reader.Read(info.typeID);
        reader.Read(info.classID);
        // Testing the last read covers the whole entry, as one failed read fails those after it.
        if (!reader.Read(info.isDestroyed))
            return REJECT_FILE("the metadata ends inside the object table");

        // The sums are widened because two large 32-bit values could overflow. With dataEnd 800,
        // an object at 700 may have 100 bytes but not 101.
        if (info.byteStart < 0 || info.byteSize < 0 ||
            int64_t(info.byteStart) + int64_t(info.byteSize) > int64_t(INT32_MAX) ||
            int64_t(info.byteStart) + int64_t(info.byteSize) > int64_t(dataEnd))
            return REJECT_FILE("an object's bytes lie outside the object data");
        // IDs are kept as SInt32, where 0x80000000 and above would turn negative.
        if (fileID == 0 || fileID >= 0x80000000u)
            return REJECT_FILE("an object's file ID is 0 or too large");
        // The binary searches need this order, and being strict it also rules out duplicates: IDs
        // 1, 5, 5 are refused at the third entry.
        if (!m_Objects.empty() && static_cast<SInt32>(fileID) <= m_Objects.back().first)
            return REJECT_FILE("the object table is not in strictly ascending file ID order");
        m_Objects.emplace_back(static_cast<SInt32>(fileID), info);
    }

    // The engine version has to match exactly only if the file lists objects, its type-tree flag
    // is 0 and it was not opened as a builtin resources file. A file without objects passes with
    // any version.
    if (!m_Objects.empty() && typeTreeFlag == 0 && (m_Options & kBuiltinResourcesFile) == 0 &&
        m_EngineVersion != kEngineVersion)
    {
        const std::string message = "Invalid serialized file version. File: \"" + m_Store->GetPathName() +
                                    "\". Expected version: " + kEngineVersion +
                                    ". Actual version: " + m_EngineVersion + ".";
        ErrorString(message);
        m_Objects.clear();
        return false;
    }

    UInt32 externalCount = 0;
    if (!reader.Read(externalCount))
        return REJECT_FILE("the metadata ends inside the external reference count");
    // The least an entry can take: 16 bytes of guid, 4 of type and 1 for the empty path's NUL make
    // 21. Version 6 adds the asset path's NUL for 22, and before version 5 there is just the path.
    const size_t minimalExternalSize = version >= 6 ? 22 : version >= 5 ? 21 : 1;
    if (!reader.CountFits(externalCount, minimalExternalSize))
        return REJECT_FILE("the external reference count is larger than the metadata holds");
    m_Externals.clear();
    for (UInt32 i = 0; i < externalCount; ++i)
    {
        FileIdentifier identifier;
        bool complete = true;
        if (version >= 6)
            complete = reader.ReadString(identifier.assetPath);
        if (version >= 5)
        {
            // The read stands left of && so that it runs even after an earlier failure; `complete`
            // stays false once any part has failed.
            for (UInt32& word : identifier.guid.data)
                complete = reader.Read(word) && complete;
            complete = reader.Read(identifier.type) && complete;
        }
        complete = reader.ReadString(identifier.pathName) && complete;
        if (!complete)
            return REJECT_FILE("the metadata ends inside the external references");
        m_Externals.push_back(std::move(identifier));
    }

    m_TrailingString.clear();
    if (version >= 5 && !reader.ReadString(m_TrailingString))
        return REJECT_FILE("the trailing string does not end inside the metadata");
    return true;
}

// ---- the object table -----------------------------------------------------------------------------------

const SerializedFile::ObjectInfo* SerializedFile::FindObject(SInt32 fileID) const
{
    // The search stops at the first ID not below the wanted one, which may be a larger one: with
    // IDs 2 and 7, looking for 5 lands on 7, hence the second test.
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), fileID, LessFileID);
    if (found == m_Objects.end() || found->first != fileID)
        return nullptr;
    return &found->second;
}

SerializedFile::ObjectInfo* SerializedFile::FindObject(SInt32 fileID)
{
    // Casting const away is allowed here because this overload runs on a non-const file.
    return const_cast<ObjectInfo*>(static_cast<const SerializedFile*>(this)->FindObject(fileID));
}

bool SerializedFile::IsAvailable(SInt32 fileID) const
{
    // Destroyed objects keep their table entry, so finding one is not enough.
    const ObjectInfo* info = FindObject(fileID);
    return info != nullptr && info->isDestroyed == 0;
}

int SerializedFile::GetClassID(SInt32 fileID) const
{
    const ObjectInfo* info = FindObject(fileID);
    // A destroyed entry still answers its class; -1 means that the ID is not listed at all.
    return info != nullptr ? info->classID : -1;
}

SInt32 SerializedFile::GetHighestID() const
{
    // The table is sorted, so the last entry has the highest ID. Destroyed entries count too, and
    // 0 is never a valid ID in a file that was read.
    return m_Objects.empty() ? 0 : m_Objects.back().first;
}

void SerializedFile::GetAllFileIDs(std::vector<SInt32>& fileIDs) const
{
    // Appends in ascending ID order without clearing the caller's vector. Objects whose class is
    // unknown, abstract or without a factory are left out.
    for (const auto& entry : m_Objects)
    {
        if (entry.second.isDestroyed != 0)
            continue;
        const Object::RTTI* rtti = Object::ClassIDToRTTI(entry.second.classID);
        if (rtti != nullptr && rtti->factory != nullptr && !rtti->isAbstract)
            fileIDs.push_back(entry.first);
    }
}

bool SerializedFile::DestroyObject(SInt32 fileID)
{
    m_Dirty = 1;
    if (ObjectInfo* info = FindObject(fileID))
    {
        // Answers true even if the entry was marked before; only the mark changes, and the
        // object's bytes and offsets stay.
        info->isDestroyed = 1;
        return true;
    }
    // An unlisted ID gets an entry of its own, marked destroyed, and the answer is false.
    // WriteObject will then refuse that ID as listed already.
    ObjectInfo info;
    info.isDestroyed = 1;
    auto position = std::lower_bound(m_Objects.begin(), m_Objects.end(), fileID, LessFileID);
    m_Objects.insert(position, std::make_pair(fileID, info));
    return false;
}

// ---- reading one object ---------------------------------------------------------------------------------

bool SerializedFile::ReadObject(SInt32 fileID, int instanceID, ObjectCreationMode mode, bool isPersistent,
                                TypeTree**, bool* didChangeTypeTree, Object*& object)
{
    // These cases fail without a message. A file opened for writing has no store, so objects just
    // written can not be read back through it.
    const ObjectInfo* found = FindObject(fileID);
    if (found == nullptr || found->isDestroyed != 0 || !m_Store || IsRefused(fileID))
        return false;
    // A copy, because a pointer into the table does not survive an insertion.
    const ObjectInfo info = *found;
    if (m_ByteSwapped != 0)
    {
        // The only reader of big-endian object data would read nothing: refuse rather than hand out an
        // object that looks loaded but holds defaults.
        ErrorString("The serialized file '" + m_PathName +
                    "' is big-endian; its objects can not be read without a byte-swapping reader.");
        RefuseObject(fileID);
        return false;
    }

    // Remembers who made the object: on failure one made here is unloaded, while one passed in
    // stays with the caller, perhaps partly filled.
    bool produced = false;
    if (object == nullptr)
    {
        object = Object::Produce(info.classID, instanceID, nullptr, mode);
        if (object == nullptr)
        {
            ErrorString("Could not produce class with ID " + std::to_string(info.classID));
            RefuseObject(fileID);
            return false;
        }
        produced = true;
    }
    object->SetIsPersistent(isPersistent);

    UInt32 options = m_Options | kReadWriteFromSerializedFile;
    if (mode == kCreateObjectFromNonMainThread)
        options |= kLoadingThreadRead;

    StreamedBinaryRead<false> stream;
    stream.Init(options);
    CachedReader& reader = stream.GetCachedReader();
    // byteStart counts from the start of the file, the reader's positions from the start of the
    // store: base 4096 and byteStart 512 give 4608.
    const size_t start = size_t(m_BaseOffset) + size_t(info.byteStart);
    reader.InitRead(*m_Store, start, static_cast<size_t>(info.byteSize));
    // Both the byte range and the images must be set before the transfer, which may use either.
    reader.InitResourceImages(m_ResourceImages);
    object->VirtualRedirectTransfer(stream);
    const size_t position = reader.End();
    const bool whole = !reader.IsOutOfBounds();

    // Type trees are not used for reading, so none can be reported as changed.
    if (didChangeTypeTree != nullptr)
        *didChangeTypeTree = false;

    if (!whole)
    {
        // The reader has logged the corruption; a half-read object must not pass for a loaded one, and
        // later lookups neither read nor report it again.
        if (produced)
        {
            UnloadObject(object);
            object = nullptr;
        }
        RefuseObject(fileID);
        return false;
    }
    // Stopping short of the listed size is only logged: an object of 40 bytes that reads 36 is
    // still kept and answered as loaded.
    if (position - start != static_cast<size_t>(info.byteSize))
        ErrorString("position - byteStart != info.byteSize");

    // Done after the transfer, so that flags read from the stream can not replace these.
    if ((options & kBuiltinResourcesFile) != 0)
        object->SetHideFlags(Object::kAllHideFlags);
    return true;
}

// ---- writing --------------------------------------------------------------------------------------------

bool SerializedFile::WriteObject(Object& object, SInt32 fileID)
{
    if (!m_Writable)
    {
        ErrorString("The serialized file is not open for writing.");
        return false;
    }
    // The reader refuses file IDs below 1 and duplicates, so neither may enter the table.
    // Destroyed entries count as listed.
    if (fileID < 1 || FindObject(fileID) != nullptr)
    {
        ErrorString("Can not write an object under file ID " + std::to_string(fileID) +
                    ": the ID is invalid or listed already.");
        return false;
    }

    // The object goes into a buffer of its own first, so that a failure leaves m_WriteData and the
    // table as they were.
    std::vector<UInt8> bytes;
    MemoryCacher store(&bytes, 0);
    StreamedBinaryWrite<false> stream;
    stream.Init(m_Options | kReadWriteFromSerializedFile, kNoBuildTargetPlatform);
    CachedWriter& writer = stream.GetCachedWriter();
    writer.InitWrite(store);
    object.VirtualRedirectTransfer(stream);
    const size_t written = writer.GetPosition();
    // CompleteWriting runs before the size is compared, so the buffer is measured after the writer
    // has finished.
    if (!writer.CompleteWriting() || written != bytes.size())
    {
        ErrorString("Error while writing serialized data.");
        return false;
    }

    // Rounds up to the next multiple of the alignment. If that were 8, a size of 61 would give 68
    // / 8 * 8 = 64, and 64 would stay 64.
    const size_t start = (m_WriteData.size() + kObjectAlignment - 1) / kObjectAlignment * kObjectAlignment;
    // Offsets and sizes are stored as SInt32, and ReadHeader refuses an object ending beyond that
    // range.
    if (start + bytes.size() > size_t(INT32_MAX))
    {
        ErrorString("Error while writing serialized data.");
        return false;
    }
    // Only ever grows, as start is not below the present size; the gap is filled with zeros.
    m_WriteData.resize(start, 0);
    m_WriteData.insert(m_WriteData.end(), bytes.begin(), bytes.end());

    ObjectInfo info;
    info.byteStart = static_cast<SInt32>(start);
    info.byteSize = static_cast<SInt32>(bytes.size());
    info.classID = static_cast<SInt16>(object.GetClassID());
    info.typeID = static_cast<UInt32>(object.GetClassID());
    // Objects may be written in any ID order: their bytes stay in writing order while the table is
    // kept sorted.
    auto position = std::lower_bound(m_Objects.begin(), m_Objects.end(), fileID, LessFileID);
    m_Objects.insert(position, std::make_pair(fileID, info));
    return true;
}

bool SerializedFile::WriteToMemory(std::vector<UInt8>& out) const
{
    // Cleared before the first check, so the caller gets an empty buffer on failure.
    out.clear();
    if (!m_Writable)
        return false;

    MetadataWriter metadata;
    // The byte order mark, 0 for little-endian. From here on the fields must follow the order and
    // widths in which ReadHeader takes them for the current format version.
    metadata.Write(UInt8(0));
    metadata.WriteString(kEngineVersion);
    metadata.Write(UInt32(kPlayerTargetPlatform));
    metadata.Write(UInt32(0)); // no type trees
    metadata.Write(UInt32(0)); // 32-bit file IDs
    metadata.Write(static_cast<UInt32>(m_Objects.size()));
    for (const auto& entry : m_Objects)
    {
        // Four bytes, matching the 0 written for the 64-bit IDs flag; ReadHeader then counts 20
        // bytes per entry.
        metadata.Write(static_cast<UInt32>(entry.first));
        metadata.Write(entry.second.byteStart);
        metadata.Write(entry.second.byteSize);
        metadata.Write(entry.second.typeID);
        metadata.Write(entry.second.classID);
        metadata.Write(entry.second.isDestroyed);
    }
    metadata.Write(static_cast<UInt32>(m_Externals.size()));
    for (const FileIdentifier& identifier : m_Externals)
    {
        metadata.WriteString(identifier.assetPath);
        for (UInt32 word : identifier.guid.data)
            metadata.Write(word);
        metadata.Write(identifier.type);
        metadata.WriteString(identifier.pathName);
    }
    metadata.WriteString(m_TrailingString);

    // Summed in 64 bits so that a total too large for the header's 32-bit word is noticed and not
    // wrapped.
    const uint64_t fileSize = uint64_t(m_WriteData.size()) + metadata.Data().size();
    if (fileSize > UINT32_MAX)
        return false;
    out = m_WriteData;
    out.insert(out.end(), metadata.Data().begin(), metadata.Data().end());
    // Fills the header room left by InitializeWrite. With 800 bytes of data and 200 of metadata
    // the words are 200 and 1000, from which the reader finds the metadata at 800.
    StoreBigEndian(out, 0, static_cast<UInt32>(metadata.Data().size()));
    StoreBigEndian(out, 4, static_cast<UInt32>(fileSize));
    StoreBigEndian(out, 8, kCurrentFormatVersion);
    return true;
}

bool SerializedFile::WriteFile(const std::string& path) const
{
    std::vector<UInt8> bytes;
    // The length is passed on as an int, so a larger file is refused before anything is written to
    // disk.
    if (!WriteToMemory(bytes) || bytes.size() > size_t(INT_MAX))
        return false;
    return WriteBytesToFile(bytes.data(), static_cast<int>(bytes.size()), path);
}
