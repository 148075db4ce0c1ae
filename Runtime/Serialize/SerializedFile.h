// Runtime/Serialize/SerializedFile.h
// `SerializedFile`: one serialized file, a set of objects in the streamed binary layout plus the
// table of where each object's bytes lie, its class, and the other files its references point into.
//
// File layout (offsets from the file's base offset B in its store; F file size, M metadata size):
//   0   UInt32 M   (big-endian)           4   UInt32 F (big-endian)     8   UInt32 version V (big-endian)
//   12  object data, each object at its byte start, all inside [0, F - M)
//   F-M metadata: byte order (UInt8, 0 little-endian), engine version (NUL-terminated, V >= 7),
//       target platform (UInt32, V >= 8), type-tree flag (UInt32), 64-bit IDs flag (UInt32, V >= 7),
//       object count + entries (file ID UInt32 or UInt64, byte start SInt32, byte size SInt32, type ID
//       UInt32, class ID SInt16, destroyed flag UInt16), external count + references (asset path V >= 6,
//       GUID and type V >= 5, path), trailing string (V >= 5). No padding between metadata fields.
// Accepted versions: 0, 2 to 8.
//
// Reading (the player): InitializeRead / InitializeMemoryBlocks read and check the header and
// metadata at once and answer whether the file is usable. A rejected file keeps no objects and no
// references. Every structural rejection logs one line naming the file and the failed check; besides
// the checks of the format, this reader refuses big-endian metadata (no byte-swapping reader exists),
// object tables that are not strictly ascending or hold file ID 0 or IDs of 2^31 and above, and any
// count larger than the metadata bytes left. ReadObject produces and fills one object; an object whose
// data ends early (the cached reader reports an out-of-bounds read) is never handed out as whole. An
// object that failed to read (or that its reader refused, RefuseObject) is remembered as refused for
// the life of this file: it is not read or reported again.
//
// Writing (the data builder; the player never writes): InitializeWrite, then WriteObject per object,
// AddExternalRef for the files the references point into, then WriteToMemory or WriteFile. Written
// files are version 8, little-endian, engine version "3.3.0f4", target platform 9, without type trees
// or 64-bit IDs; each object starts at a multiple of 8 so that the stream's 4-byte alignment holds.
//
// A SerializedFile takes no locks: the persistent manager serializes all use of one file.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/QueltGUID.h"

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Object;
class TypeTree;

// An external reference of a serialized file.
struct FileIdentifier
{
    std::string assetPath; // stored from version 6 on
    QueltGUID guid;        // from version 5 on
    SInt32 type = 0;       // from version 5 on
    std::string pathName;
};

class SerializedFile
{
public:
    static constexpr UInt32 kCurrentFormatVersion = 8;
    static constexpr const char* kEngineVersion = "3.3.0f4";
    // The build-target number of this player.
    static constexpr UInt32 kPlayerTargetPlatform = 9;
    static constexpr size_t kHeaderSize = 12;
    // Written objects start at multiples of this.
    static constexpr size_t kObjectAlignment = 8;

    struct ObjectInfo
    {
        SInt32 byteStart = 0; // relative to the base offset
        SInt32 byteSize = 0;
        UInt32 typeID = 0;
        SInt16 classID = 0;
        UInt16 isDestroyed = 0;
    };
    // Sorted by file ID (searched by binary search).
    typedef std::vector<std::pair<SInt32, ObjectInfo>> ObjectMap;

    SerializedFile() = default;
    // Deletes the store; the resource images are not released (their owner does that).
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // ---- initialisation (once) ---------------------------------------------------------------------
    // A file on disk through a FileCacherRead(path, cacheSize, cacheCount); copies the image pointers.
    bool InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages, size_t cacheSize,
                        size_t cacheCount, UInt32 options);
    // A file held in caller-owned 102400-byte blocks (MemoryCacherReadBlocks), `size` bytes in all,
    // starting at `baseOffset`.
    bool InitializeMemoryBlocks(const std::string& path, UInt8** blocks, size_t size, UInt32 baseOffset,
                                UInt32 options);
    // An empty file to write objects into.
    bool InitializeWrite(UInt32 options);

    // ---- reading objects -----------------------------------------------------------------------------
    // Reads the object listed under `fileID`. With `object` null it is produced first
    // (Object::Produce(class ID, instanceID, default allocator, mode)); with an object given, that one is
    // filled. Answers true when the object was read whole. An unlisted or destroyed ID does nothing
    // (false). A class that cannot be produced logs "Could not produce class with ID <n>" (false). When
    // the data ends early, an object produced here is unloaded again and `object` becomes null; a given
    // object is left to the caller (false either way); either failure refuses the ID. A refused ID
    // answers false at once. `typeTree` is not touched; `didChangeTypeTree` (may be null) becomes false.
    bool ReadObject(SInt32 fileID, int instanceID, ObjectCreationMode mode, bool isPersistent,
                    TypeTree** typeTree, bool* didChangeTypeTree, Object*& object);

    // True when the ID is listed and not destroyed (refused or not: its class stays known).
    bool IsAvailable(SInt32 fileID) const;
    // Marks the ID refused: ReadObject answers false for it without reading or logging.
    void RefuseObject(SInt32 fileID) { m_Refused.insert(fileID); }
    bool IsRefused(SInt32 fileID) const { return m_Refused.count(fileID) != 0; }
    // The class ID of a listed ID; -1 for an unlisted one.
    int GetClassID(SInt32 fileID) const;
    // The largest listed file ID; 0 when the table is empty.
    SInt32 GetHighestID() const;
    // Appends, ascending, every file ID that is not destroyed and whose class can be produced.
    void GetAllFileIDs(std::vector<SInt32>& fileIDs) const;
    // Marks the ID destroyed (and the file dirty). An unlisted ID is listed with a zero entry, marked
    // destroyed, and the answer is false.
    bool DestroyObject(SInt32 fileID);

    void AddExternalRef(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }
    const std::vector<FileIdentifier>& GetExternalRefs() const { return m_Externals; }

    // ---- writing (the data builder) ------------------------------------------------------------------
    // Streams the object (StreamedBinaryWrite<false>, options of the file + kReadWriteFromSerializedFile,
    // platform -2: references go through InstanceIDToLocalSerializedObjectIdentifier) and lists it under
    // `fileID` with its class ID as type ID. Refuses, logging, IDs below 1, an ID listed already, a file
    // not initialised for writing, and a failed write.
    bool WriteObject(Object& object, SInt32 fileID);
    // The whole file: header, object data, metadata.
    bool WriteToMemory(std::vector<UInt8>& out) const;
    bool WriteFile(const std::string& path) const;

    // ---- state ---------------------------------------------------------------------------------------
    UInt32 GetFormatVersion() const { return m_FormatVersion; }
    UInt32 GetBaseOffset() const { return m_BaseOffset; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    const std::string& GetTrailingString() const { return m_TrailingString; }
    const ObjectMap& GetObjectTable() const { return m_Objects; }
    bool IsByteSwapped() const { return m_ByteSwapped != 0; }
    bool IsDirty() const { return m_Dirty != 0; }
    bool IsMemoryBlocks() const { return m_MemoryBlocks != 0; }
    UInt32 GetOptions() const { return m_Options; }
    SInt32 GetTargetPlatform() const { return m_TargetPlatform; }
    CacheBase* GetCacheBase() const { return m_Store.get(); }
    const ResourceImageGroup& GetResourceImages() const { return m_ResourceImages; }

private:
    bool FinalizeInit(UInt32 options);
    bool ReadHeader();
    // The rejection of the file, naming it and the failed check; REJECT_FILE in the source logs it at
    // the check's line and then clears the tables (ClearRejectedFile, which answers false).
    std::string RejectionMessage(const char* check) const;
    bool ClearRejectedFile();
    const ObjectInfo* FindObject(SInt32 fileID) const;
    ObjectInfo* FindObject(SInt32 fileID);

    UInt32 m_FormatVersion = 0;
    UInt32 m_BaseOffset = 0;
    std::string m_EngineVersion;
    std::string m_TrailingString;
    ObjectMap m_Objects;
    std::set<SInt32> m_Refused; // IDs whose objects failed to read: never read again
    UInt8 m_ByteSwapped = 0;
    UInt8 m_Dirty = 0;
    UInt8 m_MemoryBlocks = 0;
    UInt32 m_Options = 0;
    SInt32 m_TargetPlatform = -2;
    std::vector<FileIdentifier> m_Externals;
    std::unique_ptr<CacheBase> m_Store;
    ResourceImageGroup m_ResourceImages;

    // The path given at initialisation, for messages.
    std::string m_PathName;
    // Writing: the file's bytes up to the end of the object data (the header is filled in at the end).
    std::vector<UInt8> m_WriteData;
    bool m_Writable = false;
};
