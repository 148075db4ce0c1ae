// Runtime/Serialize/TransferFunctions/TransferBase.h
// What every transfer kind shares: the options word of one transfer, the meta-flag values that field
// declarations carry, and the small base class holding the options.
//
// A class's `Transfer` template visits its fields through a transfer object; the live kinds are
// StreamedBinaryWrite<false> (write bytes), StreamedBinaryRead<false> (read them back) and ProxyTransfer
// (build a type tree). Field code may read the options (for example whether references in the stream
// are file-local) but never changes them.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include <cstdint>

// Meta flags of one field declaration (32 bits). Field declarations pass these names, never numbers.
typedef UInt32 TransferMetaFlags;

// The default: no flag.
constexpr TransferMetaFlags kNoTransferFlags = 0;
// The remap functor returns such a reference unchanged.
constexpr TransferMetaFlags KeepReferenceFlag = 0x2;
// The remap functor nulls such a reference when its own options hold 4 (cloning).
constexpr TransferMetaFlags ClearOnCloneFlag = 0x4;
// The referenced object belongs to the referencing one; collecting follows it.
constexpr TransferMetaFlags StrongReferenceFlag = 0x40;
// A reference not in the remap table becomes null instead of staying.
constexpr TransferMetaFlags NullIfNotRemappedFlag = 0x80;
// With the option kTransferExcludeFlaggedNodesFromIndex, a type-tree node carrying this gets index -1.
constexpr TransferMetaFlags kExcludeFromIndexFlag = 0x1000;
// Set by the vector, quaternion and colour types on their own type-tree node; recorded only.
constexpr TransferMetaFlags kValueTypeNodeFlag = 0x2000;
// Set by ProxyTransfer on the field after which the stream is aligned to 4.
constexpr TransferMetaFlags AlignAfterFlag = 0x4000;
// Set by ProxyTransfer on every node below which some field aligns.
constexpr TransferMetaFlags ChildAlignsFlag = 0x8000;
// The integer field holds a boolean (a bool, or a UInt8 or int used as one; script byte fields carry
// it too): the animation binder animates such a UInt8 as a bool.
constexpr TransferMetaFlags kBooleanValueFlag = 0x100;

// Presentation hints: recorded in type trees, and nothing else reads them. Nothing in this system
// gives them a meaning, so they are named by their bit, but for the one most plain fields carry
// (script fields, the transform's, the camera's, the time and input settings').
constexpr TransferMetaFlags kHintBit0 = 0x1;
constexpr TransferMetaFlags kHintBit4 = 0x10;
constexpr TransferMetaFlags kHintBit5 = 0x20;
constexpr TransferMetaFlags kSimpleFieldFlag = 0x800;
constexpr TransferMetaFlags kHintBit16 = 0x10000;

// A game object's list of components and a component's reference to its game object.
constexpr TransferMetaFlags kComponentReferenceFlags =
    kHintBit16 | StrongReferenceFlag | kHintBit5 | kHintBit0;

// Bits of the options word of one transfer.
enum TransferOptions : UInt32
{
    kTransferNoOptions = 0,
    // References in the stream are file-local (file index, local identifier) instead of instance IDs.
    kReadWriteFromSerializedFile = 0x1,
    // ProxyTransfer: nodes flagged kExcludeFromIndexFlag get index -1.
    kTransferExcludeFlaggedNodesFromIndex = 0x20,
    // Carried by every serialized file into each object read.
    kSerializedFileOptions = 0x100,
    // The file's metadata is big-endian (such files are refused: no byte-swapping reader exists).
    kSwapEndianess = 0x200,
    // The object is read on the loading thread (kCreateObjectFromNonMainThread).
    kLoadingThreadRead = 0x800000,
    // The built-in resources file: no engine-version check, loaded objects get all four hide flags.
    kBuiltinResourcesFile = 0x1000000
};

// The build-target platform every write in this system passes.
constexpr SInt32 kNoBuildTargetPlatform = -2;

class TransferBase
{
public:
    explicit TransferBase(UInt32 options = 0) : m_Options(options) {}

    UInt32 GetFlags() const { return m_Options; }
    void SetFlags(UInt32 options) { m_Options = options; }
    // True when references in the stream are file-local identifiers.
    bool IsReadingOrWritingSerializedFile() const { return (m_Options & kReadWriteFromSerializedFile) != 0; }
    bool IsLoadingThread() const { return (m_Options & kLoadingThreadRead) != 0; }

protected:
    UInt32 m_Options;
};
