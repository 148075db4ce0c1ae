/*
 * Keeps a picture's pixels in main memory and brings them to the device. Storage comes from
 * InitTexture, or from PrepareStorageForRead and FinishStorageAfterRead called around a file read.
 * UploadTexture makes one device texture of it, or two (a stretched and a padded copy) when a side
 * is no power of two, and then frees the pixels of a texture that is not readable. The loading
 * thread hands textures over through a locked queue, which IntegrateLoadedImmediately empties.
 * m_CompleteImageSize is the distance in bytes between images, so it must match the current size,
 * format and mip-map flag.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

IMPLEMENT_CLASS(Texture2D)
IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

bool Texture2D::s_ScreenReadAllowed = true;
// While this is null, Reload can only re-apply the settings of a texture whose pixels were freed.
bool (*gReloadTextureFromDisk)(Object* object) = nullptr;

namespace
{
const char* const kSourceFile = "Runtime/Graphics/Texture2D";

// Guards the queue and each write of its count: the loading thread appends, the main thread swaps
// the whole list out, and the destructor removes its own entry.
Mutex g_UploadMutex;
std::vector<Texture2D*> g_TexturesToUploadOnMainThread;
// The queue's length, written with it under the upload lock: the main thread looks here between the
// steps of a load and takes the lock only when a picture waits (taking it every step stalled the
// loading thread queuing its pictures).
std::atomic<size_t> g_QueuedUploadCount{0};
bool s_LastIntegrationHeldLock = false;

// Rounds up for other values (100 gives 7). Callers pass results of NextPowerOfTwo, at most 1 <<
// 30, so the shift stays within an int.
int Log2OfPowerOfTwo(int value)
{
    int log = 0;
    while ((1 << log) < value)
        ++log;
    return log;
}

// A power of two shares no bit with its predecessor: 64 & 63 is 0, while 100 & 99 is 96. The first
// test keeps out 0, which would pass the second.
bool IsPowerOfTwoValue(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Buffer bytes for `imageBytes`: one pixel of slack for uncompressed formats.
uint64_t StorageBytes(TextureFormat format, uint64_t imageBytes)
{
    return (uint64_t)GetBytesFromTextureFormat(format) + imageBytes;
}
} // namespace

// Gives 128 for 100, leaves 64 as it is, and gives 1 for zero or negative values. The cap at 1 <<
// 30 ends the loop before the shift leaves the range of an int.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// Compares the sides after rounding them up to powers of two and takes the smaller difference, so
// that neither rounded side of the chosen level is below the destination's. For 100 x 60 into 32 x
// 32 the rounded source is 128 x 64: the differences are 7 - 5 = 2 and 6 - 5 = 1, so level 1 (50 x
// 30) is used. A destination larger than the source gives a negative difference, which becomes
// level 0.
int SourceMipLevelForBlit(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    const int x =
        Log2OfPowerOfTwo(NextPowerOfTwo(sourceWidth)) - Log2OfPowerOfTwo(NextPowerOfTwo(destinationWidth));
    const int y =
        Log2OfPowerOfTwo(NextPowerOfTwo(sourceHeight)) - Log2OfPowerOfTwo(NextPowerOfTwo(destinationHeight));
    return std::max(0, std::min(x, y));
}

Texture2D::Texture2D(BaseAllocator* allocator, ObjectCreationMode mode) : Texture(allocator, mode)
{
    // The second ID is for the padded copy. It is created for every texture, but receives a
    // picture only when a side is no power of two.
    if (device)
        m_UnscaledTexID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    // A texture the loading thread queued but the main thread has not uploaded yet leaves the queue,
    // so that the next upload never reaches a deleted texture.
    g_UploadMutex.Lock();
    g_TexturesToUploadOnMainThread.erase(
        std::remove(g_TexturesToUploadOnMainThread.begin(), g_TexturesToUploadOnMainThread.end(), this),
        g_TexturesToUploadOnMainThread.end());
    g_QueuedUploadCount.store(g_TexturesToUploadOnMainThread.size(), std::memory_order_release);
    g_UploadMutex.Unlock();
    DestroyTexture();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
    m_LightmapFormat = 0;
}

// Counts the levels stored in m_ImageData, from the picture's own size. CountMipmaps counts the
// device's levels from the rounded-up size, so the two can differ, and reads of the stored data
// must be bounded by this one.
int Texture2D::CountDataMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

int Texture2D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

uint64_t Texture2D::ExpectedDataSize() const
{
    const int perImage = m_MipMap ? CalculateImageMipMapSize(m_Width, m_Height, m_TextureFormat)
                                  : CalculateImageSize(m_Width, m_Height, m_TextureFormat);
    // Negative values become 0 before the cast; as unsigned 64-bit numbers they would turn into
    // huge sizes.
    return (uint64_t)std::max(perImage, 0) * (uint64_t)std::max(m_ImageCount, 0);
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount)
{
    // The cast folds both bounds into one test: -1 becomes 4,294,967,295 and is refused. Zero
    // passes.
    if ((unsigned)width > 10000u || (unsigned)height > 10000u)
    {
        QUELT_LOG("Texture has out of range widht / height", kSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        QUELT_LOG("TextureFormat is invalid!", kSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    // With kNoDestroyMask the device textures and their uploaded flags survive, so the next upload
    // is not treated as a first one.
    if (!(flags & kNoDestroyMask))
        DestroyTexture();
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_MipMap = (flags & kMipmapMask) != 0;
    m_ImageCount = imageCount;
    m_CompleteImageSize = m_MipMap ? CalculateImageMipMapSize(width, height, format)
                                   : CalculateImageSize(width, height, format);

    // Multiplied in 64 bits, so that a large image count is caught by the 32-bit test below
    // instead of wrapping round to a small allocation.
    const uint64_t total =
        (uint64_t)(unsigned)m_CompleteImageSize * (uint64_t)(unsigned)std::max(imageCount, 0);
    const uint64_t bytes = StorageBytes(format, total);
    if (imageCount < 0 || total > 0xFFFFFFFFu || bytes > 0xFFFFFFFFu)
        return false;
    // Kept data (flag 4) is replaced: the new layout may be larger than the old buffer.
    std::free(m_ImageData);
    // Zeroed: a script that reads a new texture before writing it must not see old heap bytes.
    m_ImageData = static_cast<uint8_t*>(std::calloc((size_t)std::max<uint64_t>(bytes, 1), 1));
    m_PowerOfTwo = IsPowerOfTwoValue(width) && IsPowerOfTwoValue(height);
    m_GLWidth = NextPowerOfTwo(width);
    m_GLHeight = NextPowerOfTwo(height);
    m_TexelSizeX = 1.0f / (float)m_GLWidth;
    m_TexelSizeY = 1.0f / (float)m_GLHeight;
    return m_ImageData != nullptr;
}

// The IDs stay in their members after the deletion, and a later upload uses the same ones again.
// Clearing the flags makes that upload count as the first.
void Texture2D::DeleteGfxTextures()
{
    if (m_Uploaded && device)
        device->DeleteTexture(m_TexID);
    if (m_UnscaledUploaded && device)
        device->DeleteTexture(m_UnscaledTexID);
    m_Uploaded = false;
    m_UnscaledUploaded = false;
}

void Texture2D::DestroyTexture()
{
    std::free(m_ImageData);
    m_ImageData = nullptr;
    DeleteGfxTextures();
}

bool Texture2D::ExtractImage(ImageReference* destination, int imageIndex) const
{
    return ExtractImageInternal(destination, true, imageIndex);
}

// Views the stored level picked by SourceMipLevelForBlit, decoded to RGBA32 first when it is
// compressed, and blits it. With `scale` the picture is stretched over the whole destination;
// without it the pixels are copied one to one and PadImageBorder deals with the area beyond them.
// The destination's size and format are the caller's choice. `imageIndex` is not checked and must
// be below m_ImageCount.
bool Texture2D::ExtractImageInternal(ImageReference* destination, bool scale, int imageIndex) const
{
    if (!m_ImageData)
    {
        QUELT_LOG("Texture is not accessible.", kSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    // Without mip-maps the clamp forces level 0, the only one stored; a higher level would read
    // outside the image.
    const int level =
        std::min(SourceMipLevelForBlit(m_Width, m_Height, destination->GetWidth(), destination->GetHeight()),
                 CountDataMipmaps() - 1);
    const int width = std::max(m_Width >> level, 1);
    const int height = std::max(m_Height >> level, 1);
    const uint8_t* source = m_ImageData + (size_t)imageIndex * m_CompleteImageSize +
                            CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);

    // Declared outside the branch because sourceView refers to its pixels until the blit below is
    // done.
    Image decoded;
    ImageReference sourceView;
    if (IsAnyCompressedTextureFormat(m_TextureFormat))
    {
        // The decode buffer is rounded up to whole 4 x 4 blocks: a 50 x 30 level is decoded into
        // 52 x 32, and ClipImage then narrows the view to 50 x 30 again.
        const int paddedWidth = (width + 3) / 4 * 4;
        const int paddedHeight = (height + 3) / 4 * 4;
        decoded.ReformatImage(ImageReference(), paddedWidth, paddedHeight, kTexFormatRGBA32);
        if (!decoded.GetImageData())
            return false;
        DecodeCompressedLevel(m_TextureFormat, width, height, source, paddedWidth, paddedHeight,
                              reinterpret_cast<uint32_t*>(decoded.GetImageData()));
        sourceView = decoded.ClipImage(0, 0, width, height);
    }
    else
        sourceView = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_TextureFormat),
                                    m_TextureFormat, const_cast<uint8_t*>(source));

    if (scale)
        destination->BlitImage(sourceView, ImageReference::kBlitBilinearScale);
    else
    {
        destination->BlitImage(sourceView, ImageReference::kBlitCopy);
        PadImageBorder(*destination, sourceView.GetWidth(), sourceView.GetHeight());
    }
    return true;
}

// The compressed counterpart of the unscaled copy: the level is written in the texture's own
// format, without a decoding step here. The destination must have room for a width x height level
// in that format.
bool Texture2D::ExtractCompressedImageInternal(uint8_t* destination, int width, int height,
                                               int imageIndex) const
{
    if (!m_ImageData)
    {
        QUELT_LOG("Texture data can not be accessed", kSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    const int level =
        std::min(SourceMipLevelForBlit(m_Width, m_Height, width, height), CountDataMipmaps() - 1);
    const uint8_t* source = m_ImageData + (size_t)imageIndex * m_CompleteImageSize +
                            CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
    BlitCopyCompressedImage(m_TextureFormat, source, std::max(m_Width >> level, 1),
                            std::max(m_Height >> level, 1), destination, width, height, true);
    return true;
}

namespace
{
std::chrono::steady_clock::duration s_UploadTime{};

// A byte buffer that keeps its storage between uploads and is cleared only when asked.
class UploadScratch
{
public:
    // Growing drops the old contents instead of copying them. Without `cleared` the bytes of an
    // earlier picture may remain, so the caller must then write every byte it goes on to use.
    void Prepare(size_t size, bool cleared)
    {
        if (size > m_Capacity)
        {
            m_Bytes.reset(new uint8_t[size]);
            m_Capacity = size;
        }
        if (cleared)
            std::memset(m_Bytes.get(), 0, size);
    }
    uint8_t* data() { return m_Bytes.get(); }

private:
    std::unique_ptr<uint8_t[]> m_Bytes;
    size_t m_Capacity = 0;
};

// Adds the time of one upload, whichever way it returns.
struct UploadTimer
{
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~UploadTimer() { s_UploadTime += std::chrono::steady_clock::now() - start; }
};
} // namespace

double Texture2D::GetUploadSeconds()
{
    return std::chrono::duration<double>(s_UploadTime).count();
}

// Power-of-two pictures go to the device straight from m_ImageData. For others each level of each
// image is built twice at the rounded-up size: a 100 x 60 picture becomes a stretched 128 x 64
// copy for m_TexID and a padded 128 x 64 copy, its pixels kept one to one, for the unscaled ID.
// `force` makes the uploads count as first ones even when the flags say otherwise.
void Texture2D::UploadTexture(bool force)
{
    const UploadTimer timer;
    if (!m_ImageData)
    {
        QUELT_LOG("No Texture memory available to upload", kSourceFile, kLogModeError, GetInstanceID());
        return;
    }
    if (!device)
        return;
    if (m_TextureDimension == kTexDim1D)
        m_TextureDimension = kTexDim2D;

    const uint8_t* scaledData = m_ImageData;
    const uint8_t* paddedData = m_ImageData;
    TextureFormat scaledFormat = m_TextureFormat;
    int uploadWidth = m_Width;
    int uploadHeight = m_Height;
    // Uploads run on the main thread, one at a time: the scaled and padded copies reuse two buffers
    // kept between uploads, so a level's pictures are not cleared and faulted in afresh each time.
    // The byte formats' copies write every byte uploaded; the other formats (a decoder or a codec that
    // can fail) start from zeros as a fresh buffer did.
    static thread_local UploadScratch scaledBuffer; // "tex.scaled"
    static thread_local UploadScratch paddedBuffer; // "tex.padded"
    const int mipCount = CountMipmaps();

    if (m_PowerOfTwo)
        SetTexelSize(1.0f / (float)m_Width, 1.0f / (float)m_Height);
    else
    {
        const bool compressed = IsAnyCompressedTextureFormat(m_TextureFormat);
        // Stretching works on single pixels, so the stretched copy of a compressed texture is
        // RGBA32, while the padded copy keeps the compressed format. The two buffers therefore
        // need separate sizes and level offsets.
        scaledFormat = compressed ? kTexFormatRGBA32 : m_TextureFormat;
        uploadWidth = m_GLWidth;
        uploadHeight = m_GLHeight;
        const int scaledImageSize = m_MipMap ? CalculateImageMipMapSize(m_GLWidth, m_GLHeight, scaledFormat)
                                             : CalculateImageSize(m_GLWidth, m_GLHeight, scaledFormat);
        const int paddedImageSize = m_MipMap
                                        ? CalculateImageMipMapSize(m_GLWidth, m_GLHeight, m_TextureFormat)
                                        : CalculateImageSize(m_GLWidth, m_GLHeight, m_TextureFormat);
        const bool written = m_TextureFormat == kTexFormatAlpha8 || m_TextureFormat == kTexFormatRGB24 ||
                             m_TextureFormat == kTexFormatRGBA32 || m_TextureFormat == kTexFormatARGB32;
        scaledBuffer.Prepare(StorageBytes(scaledFormat, (uint64_t)scaledImageSize * m_ImageCount), !written);
        paddedBuffer.Prepare(StorageBytes(m_TextureFormat, (uint64_t)paddedImageSize * m_ImageCount),
                             !written);
        for (int image = 0; image < m_ImageCount; ++image)
        {
            for (int level = 0; level < mipCount; ++level)
            {
                // Halving stops at 1, so the shorter side of a long picture stays at one pixel in
                // the last levels.
                const int width = std::max(m_GLWidth >> level, 1);
                const int height = std::max(m_GLHeight >> level, 1);
                uint8_t* scaledLevel = scaledBuffer.data() + (size_t)image * scaledImageSize +
                                       CalculateMipMapOffset(m_GLWidth, m_GLHeight, scaledFormat, level);
                ImageReference scaledView(width, height, GetRowBytesFromWidthAndFormat(width, scaledFormat),
                                          scaledFormat, scaledLevel);
                ExtractImageInternal(&scaledView, true, image);
                uint8_t* paddedLevel = paddedBuffer.data() + (size_t)image * paddedImageSize +
                                       CalculateMipMapOffset(m_GLWidth, m_GLHeight, m_TextureFormat, level);
                if (compressed)
                    ExtractCompressedImageInternal(paddedLevel, width, height, image);
                else
                {
                    ImageReference paddedView(width, height,
                                              GetRowBytesFromWidthAndFormat(width, m_TextureFormat),
                                              m_TextureFormat, paddedLevel);
                    ExtractImageInternal(&paddedView, false, image);
                }
            }
        }
        scaledData = scaledBuffer.data();
        paddedData = paddedBuffer.data();
    }

    const bool first = force || !m_Uploaded;
    device->UploadTexture2D(m_TexID, GetDimension(), scaledData, uploadWidth, uploadHeight, scaledFormat,
                            mipCount, first, GetMasterTextureLimit(), m_LightmapFormat);
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap);
    m_Uploaded = true;

    if (!m_PowerOfTwo)
    {
        const bool firstUnscaled = force || !m_UnscaledUploaded;
        m_UnscaledUploaded = true;
        device->UploadTexture2D(GetUnscaledTextureID(), GetDimension(), paddedData, uploadWidth, uploadHeight,
                                m_TextureFormat, mipCount, firstUnscaled, GetMasterTextureLimit(),
                                m_LightmapFormat);
        m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), m_MipMap);
    }

    // This must follow both uploads, because for power-of-two pictures the upload pointers are
    // m_ImageData itself. From here on the extract methods log and fail, and Reload has to go
    // through gReloadTextureFromDisk.
    if (!m_IsReadable)
    {
        std::free(m_ImageData);
        m_ImageData = nullptr;
        m_CompleteImageSize = 0;
    }
}

// Rebuilds the smaller levels of each image in place from its largest one, then uploads.
// Compressed textures skip the rebuild and upload the levels they already store.
void Texture2D::UpdateImageData()
{
    if (m_MipMap && m_ImageData && !IsAnyCompressedTextureFormat(m_TextureFormat))
    {
        const int bytes = GetBytesFromTextureFormat(m_TextureFormat);
        for (int image = 0; image < m_ImageCount; ++image)
            CreateMipMap(m_ImageData + (size_t)image * m_CompleteImageSize, m_Width, m_Height, 1, bytes,
                         m_TextureFormat);
    }
    UploadTexture(false);
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture(false);
}

// Replaces the base version, which knows only m_TexID, so that the padded device texture gets the
// same sampler state.
void Texture2D::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap);
    if (m_UnscaledUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), m_MipMap);
    NotifyMipBiasChanged();
}

// With pixels still in memory the device textures are deleted and uploaded afresh, which also
// brings a changed master texture limit into effect. Otherwise the pixels must come from disk
// again.
void Texture2D::Reload()
{
    if (m_IsUnreloadable)
        return;
    if (m_ImageData || m_IsReadable)
    {
        DeleteGfxTextures();
        UploadTexture(true);
        return;
    }
    // Reading the object again may overwrite the settings; the copy preserves values changed since
    // the texture was loaded.
    const TextureSettings saved = m_TextureSettings;
    if (gReloadTextureFromDisk)
        gReloadTextureFromDisk(this);
    m_TextureSettings = saved;
    ApplySettings();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Returns quietly when there are no pixels, where UploadTexture would log an error.
    if ((mode == kDefaultAwakeFromLoad || mode == kInstantiateOrCreateFromCodeAwakeFromLoad) && !m_ImageData)
        return;
    // In modes with this bit set, a texture that the queue has already uploaded is not sent a
    // second time.
    if ((mode & 2) && m_Uploaded)
        return;
    UploadTexture(false);
}

namespace
{
// The loading thread sleeps 1 ms after each picture it queues. Linux lets a sleep of a normal thread
// end up to 50 us late (the timer slack) to merge wake-ups; over a start-up's 190 pictures that adds
// about 10 ms to the loading thread, which is the start-up's critical path. The thread asks for exact
// wake-ups once, the first time it queues a picture.
void SleepAfterQueuingPicture()
{
#if defined(__linux__)
    static thread_local bool exactWakeUps = false;
    if (!exactWakeUps)
    {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        exactWakeUps = true;
    }
#endif
    Thread::Sleep(0.001);
}
} // namespace

// Runs on the loading thread and makes no device call; it only hands the texture over. The count
// is stored before the unlock, so it agrees with the list whenever the lock is free.
void Texture2D::AwakeFromLoadThreaded()
{
    g_UploadMutex.Lock();
    g_TexturesToUploadOnMainThread.push_back(this);
    g_QueuedUploadCount.store(g_TexturesToUploadOnMainThread.size(), std::memory_order_release);
    g_UploadMutex.Unlock();
    SleepAfterQueuingPicture();
}

// Uploads what the loading thread has queued. A picture queued just after the first test is not
// lost: it stays in the list for the next call.
void Texture2D::IntegrateLoadedImmediately()
{
    if (g_QueuedUploadCount.load(std::memory_order_acquire) == 0)
    {
        s_LastIntegrationHeldLock = false;
        return;
    }
    g_UploadMutex.Lock();
    std::vector<Texture2D*> textures;
    // The swap empties the shared queue in one short step, so the loop below walks a private list
    // that later pushes cannot disturb.
    textures.swap(g_TexturesToUploadOnMainThread);
    g_QueuedUploadCount.store(0, std::memory_order_release);
    uint64_t total = 0;
    for (Texture2D* texture : textures)
        total += (uint64_t)std::max(texture->m_CompleteImageSize, 0);
    // 0x80000 is 524,288 bytes. A batch above that keeps the lock during its uploads, so the
    // loading thread waits in AwakeFromLoadThreaded until they are done; a batch of exactly that
    // size releases it first. UploadTexture must not take this lock itself.
    const bool holdLock = total > 0x80000;
    s_LastIntegrationHeldLock = holdLock;
    if (!holdLock)
        g_UploadMutex.Unlock();
    for (Texture2D* texture : textures)
    {
        // A texture can be queued without pixels, for instance after FinishStorageAfterRead
        // dropped them; it is passed over without an error.
        if (texture->m_ImageData)
            texture->UploadTexture(false);
    }
    if (holdLock)
        g_UploadMutex.Unlock();
}

bool Texture2D::DidLastIntegrationHoldUploadLock()
{
    return s_LastIntegrationHeldLock;
}

size_t Texture2D::GetQueuedUploadCount()
{
    g_UploadMutex.Lock();
    const size_t count = g_TexturesToUploadOnMainThread.size();
    g_UploadMutex.Unlock();
    return count;
}

// The size and format members must be set before this call, as the slack and the rounded sides are
// derived from them. The buffer is not ready for an upload until FinishStorageAfterRead has
// checked it and set m_PowerOfTwo and m_CompleteImageSize.
bool Texture2D::PrepareStorageForRead(unsigned byteCount)
{
    DestroyTexture();
    const uint64_t bytes = StorageBytes(m_TextureFormat, byteCount);
    // The read fills the first `byteCount` bytes (what a short file lacks reads as zeros), so only the
    // rest is zeroed: clearing the whole block first was a second pass over fresh pages on the loading
    // thread. No old heap bytes are left for a script that reads the pixels.
    m_ImageData = static_cast<uint8_t*>(std::malloc((size_t)std::max<uint64_t>(bytes, 1)));
    if (m_ImageData)
        std::memset(m_ImageData + byteCount, 0, (size_t)std::max<uint64_t>(bytes, 1) - byteCount);
    else
        QUELT_LOG("Texture data does not fit in memory", kSourceFile, kLogModeError, GetInstanceID());
    m_GLWidth = NextPowerOfTwo(m_Width);
    m_GLHeight = NextPowerOfTwo(m_Height);
    m_TexelSizeX = 1.0f / (float)m_GLWidth;
    m_TexelSizeY = 1.0f / (float)m_GLHeight;
    return m_ImageData != nullptr;
}

void Texture2D::FinishStorageAfterRead(unsigned byteCount)
{
    m_PowerOfTwo = IsPowerOfTwoValue(m_Width) && IsPowerOfTwoValue(m_Height);
    // A file whose pixels are fewer than its size and format call for would make every later
    // upload read past the buffer; such a texture keeps no pixels.
    const bool sizesValid = (unsigned)m_Width <= 10000u && (unsigned)m_Height <= 10000u &&
                            IsValidTextureFormat(m_TextureFormat) && m_ImageCount >= 0;
    if (!sizesValid || byteCount < ExpectedDataSize())
    {
        if (byteCount != 0 || ExpectedDataSize() != 0)
            QUELT_LOG("Texture data does not match its size and format", kSourceFile, kLogModeError,
                      GetInstanceID());
        std::free(m_ImageData);
        m_ImageData = nullptr;
        return;
    }
    // Recovers the size of one image from the total: six 8 x 8 RGBA32 images without mip-maps need
    // 1,536 bytes, which gives 256 each. The lower bound of 1 avoids a division by zero for a
    // texture with no images.
    m_CompleteImageSize = (int)(ExpectedDataSize() / (uint64_t)std::max(m_ImageCount, 1));
}
