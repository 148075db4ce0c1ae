// Runtime/Serialize/ResourceImage.h
// Resource images: files beside a serialized file ("<path>.gpuResourceImage", "<path>.resourceImage",
// "<path>.streamingResourceImage") that hold bulk data which objects refer to by offset instead of
// carrying it inline. The first two are read into memory whole; the streaming one stays on disk and is
// reached through `StreamingInfo` (offset, size, path).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

enum ResourceImageSlot
{
    kGPUResourceImage = 0,
    kResourceImage = 1,
    kStreamingResourceImage = 2,
    kResourceImageCount = 3
};

// The extensions appended to a serialized file's path, in slot order.
extern const char* const kResourceImageExtensions[kResourceImageCount];

class ResourceImage
{
public:
    // Not streaming: the whole file is read into a buffer of its length; a failed read logs
    // "Resource image couldn't be loaded completely" and keeps the (partly filled, zeroed) buffer.
    // Streaming: only the path is kept.
    ResourceImage(const std::string& path, bool streaming);
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // The image's bytes; null for a streaming image or an empty file.
    const uint8_t* GetData() const { return m_Data.get(); }
    // Bytes in memory (0 for a streaming image).
    int GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

private:
    std::unique_ptr<uint8_t[]> m_Data;
    int m_Size = 0;
    std::string m_Path;
};

// The three images of one serialized file, by slot; null where no file exists. Not owning.
struct ResourceImageGroup
{
    ResourceImage* resourceImages[kResourceImageCount] = {};
};

// Opens, for each slot, `path` + "." + its extension when that file exists (only the third slot as a
// streaming image). The caller owns the images and frees them with `DeleteResourceImages`.
ResourceImageGroup OpenResourceImagesBeside(const std::string& path);
void DeleteResourceImages(ResourceImageGroup& group);

// Where streamed data lies: `size` bytes at `offset` of the file at `path`.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;
};
