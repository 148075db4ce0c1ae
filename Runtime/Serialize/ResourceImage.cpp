/*
 * Loads the bulk data kept beside a serialized file. OpenResourceImagesBeside tries each slot's
 * extension and allocates an image for each file it finds; the constructor then reads the file or,
 * for the streaming slot, keeps just its path.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

const char* const kResourceImageExtensions[kResourceImageCount] = {"gpuResourceImage", "resourceImage",
                                                                   "streamingResourceImage"};

ResourceImage::ResourceImage(const std::string& path, bool streaming) : m_Path(path)
{
    if (streaming)
        return;
    m_Size = GetFileLength(path);
    // Leaves the buffer null and the size 0, so that GetData and GetSize agree.
    if (m_Size <= 0)
    {
        m_Size = 0;
        return;
    }
    m_Data.reset(new uint8_t[m_Size]());
    if (!ReadFromFile(path, m_Data.get(), m_Size))
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImageGroup OpenResourceImagesBeside(const std::string& path)
{
    ResourceImageGroup group;
    for (int slot = 0; slot < kResourceImageCount; ++slot)
    {
        const std::string imagePath = AppendPathNameExtension(path, kResourceImageExtensions[slot]);
        if (IsFileCreated(imagePath))
            group.resourceImages[slot] = new ResourceImage(imagePath, slot == kStreamingResourceImage);
    }
    return group;
}

void DeleteResourceImages(ResourceImageGroup& group)
{
    for (ResourceImage*& image : group.resourceImages)
    {
        // Deleting null does nothing, so empty slots need no test. Clearing the slot makes a
        // second call harmless, but copies of the group keep dangling pointers.
        delete image;
        image = nullptr;
    }
}
