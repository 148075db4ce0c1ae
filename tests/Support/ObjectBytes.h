// tests/Support/ObjectBytes.h
// An object's serialized bytes through its transfer redirect, without a file: written as the streamed
// layout, and read back into an object (of the same class) from such bytes. For tests that patch a
// field's bytes or check a layout; the object's references are written as they are.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <vector>

inline std::vector<UInt8> WriteObjectToBytes(Object& object)
{
    std::vector<UInt8> bytes;
    MemoryCacher store(&bytes, 0);
    StreamedBinaryWrite<false> stream;
    stream.Init(0, kNoBuildTargetPlatform);
    stream.GetCachedWriter().InitWrite(store);
    object.VirtualRedirectTransfer(stream);
    stream.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Answers whether the read stayed inside the bytes.
inline bool ReadObjectFromBytes(Object& object, std::vector<UInt8>& bytes)
{
    MemoryCacher store(&bytes, bytes.size());
    StreamedBinaryRead<false> stream;
    stream.Init(0);
    stream.GetCachedReader().InitRead(store, 0, bytes.size());
    object.VirtualRedirectTransfer(stream);
    return !stream.GetCachedReader().IsOutOfBounds();
}
