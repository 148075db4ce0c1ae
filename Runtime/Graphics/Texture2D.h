// `Texture2D`: a 2-D texture asset. It keeps its pixels in memory as `m_ImageCount`
// images (1 here; cubemaps and 3-D textures derive with 6 or the depth), each with an optional full
// mip chain, and uploads them to the device. Images whose sides are not powers of two are uploaded
// twice: scaled to the next powers of two under the texture ID, and padded (content at the
// bottom-left, edges repeated) under a second, unscaled texture ID.
//
// Image data layout: image i starts at i x m_CompleteImageSize; levels follow each other from
// level 0 at the offsets of CalculateMipMapOffset. Uncompressed buffers carry one pixel of slack.
//
// Loading: the loading thread queues textures (AwakeFromLoadThreaded); the main thread uploads the
// queue (IntegrateLoadedImmediately) under the upload lock, keeping the lock for batches above
// 512 KiB so the loading thread cannot queue more meanwhile. A texture destroyed while queued leaves
// the queue.
#pragma once

#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Texture.h"
#include <cstdint>
#include <vector>

#include <cstdlib>

// Values of a texture's lightmap format: plain colours, or light encoded as RGBM (colour times
// alpha times a range the shader's lightmap pass knows), which a lightmapped renderer draws with its
// shader's "VertexLMRGBM" pass where the device can decode it (more than two texture units).
enum LightmapFormat
{
    kLightmapFormatPlain = 0,
    kLightmapFormatRGBM = 1
};

class Texture2D : public Texture
{
    REGISTER_DERIVED_CLASS(Texture2D, Texture)
    DECLARE_OBJECT_SERIALIZE(Texture2D)
public:
    enum InitFlags
    {
        kMipmapMask = 1,   // the images carry full mip chains
        kNoDestroyMask = 4 // keep the existing data and device textures
    };

    Texture2D(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Texture2D() override;

    // Texture
    TextureDimension GetDimension() const override { return (TextureDimension)m_TextureDimension; }
    bool ExtractImage(ImageReference* destination, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureID GetUnscaledTextureID() const override { return m_UnscaledUploaded ? m_UnscaledTexID : m_TexID; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    void ApplySettings() override;
    bool HasMipMap() const override { return m_MipMap; }
    // Unreloadable: nothing. With data or readable: re-upload. Otherwise reload from the file.
    void Reload() override;

    // Object
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    int GetRuntimeMemorySize() const override { return (int)sizeof(Texture2D); }

    virtual void UploadTexture(bool force);
    virtual TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    // Sizes 0-10000; logs and answers false for bad sizes, invalid formats and overflowing sizes.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags = kMipmapMask,
                             int imageCount = 1);
    // Rebuilds the mip chain, then uploads.
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();

    // Frees the pixels and deletes the device textures.
    void DestroyTexture();
    int CountDataMipmaps() const;
    virtual int CountMipmaps() const;
    uint8_t* GetRawImageData() { return m_ImageData; }
    const uint8_t* GetRawImageData() const { return m_ImageData; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    // How a lightmap's pixels hold light (LightmapFormat); handed to the device as the usage mode of
    // every upload, which this device ignores.
    int GetLightmapFormat() const { return m_LightmapFormat; }
    void SetLightmapFormat(int format) { m_LightmapFormat = format; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    void Compress(bool) {}

    // ---- pixel access (Texture2DPixels.cpp); only while the texture keeps its pixels ----
    // A view of mip level `mipLevel` of image `image`; false without pixels or for compressed formats.
    bool GetWriteImageReference(ImageReference* out, int image, int mipLevel);
    // The PNG file of level 0 of image 0 (ARGB32 and RGB24 only; other formats log and answer false).
    bool EncodeToPNG(std::vector<uint8_t>& buffer);
    // False (logging why, naming the texture) when the texture keeps no pixels.
    bool CheckHasPixelData() const;
    // Level 0 of the image with the wrap mode; white (logged) without pixels or for a bad image index.
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    // Rectangles of one mip level, row by row; an empty rectangle does nothing.
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* out, int image = 0) const;
    void SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors,
                   int mipLevel, int image = 0);
    // Levels 1.. of every image again from level 0.
    void RebuildMipMap();
    // Reads the current render target into image `image` at (destX, destY) (ARGB32 and RGB24 only). The
    // source rectangle starts at 0 and the destination rectangle is clipped to the texture, so no read
    // ever writes outside its pixels; any int coordinates clip without overflow, and a source that
    // reaches beyond the int range is refused with an error. Defined with the cameras
    // (TextureReadback.cpp): screen reads are relative to the render manager's window.
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flipped,
                    bool rebuildMipMaps);
    // New storage of one image (the old pixels are lost); false for unreadable textures and compressed
    // formats.
    bool Resize(int width, int height, TextureFormat format, bool mipMap);
    bool Resize(int width, int height) { return Resize(width, height, m_TextureFormat, m_MipMap); }

    // Main thread: uploads the textures the loading thread queued.
    static void IntegrateLoadedImmediately();
    // Whether the last integration kept the upload lock during its uploads (batches above 512 KiB).
    static bool DidLastIntegrationHoldUploadLock();
    // How many textures wait in the upload queue.
    static size_t GetQueuedUploadCount();
    // Main thread: seconds spent in `UploadTexture` (scaling, padding and the device's upload) since the
    // process started; the game's benchmark gives its share of start-up and level loads.
    static double GetUploadSeconds();
    static bool s_ScreenReadAllowed;

protected:
    bool ExtractImageInternal(ImageReference* destination, bool scale, int imageIndex) const;
    bool ExtractCompressedImageInternal(uint8_t* destination, int width, int height, int imageIndex) const;
    void DeleteGfxTextures();
    // The byte count the stored size, format, mip flag and image count call for.
    uint64_t ExpectedDataSize() const;

    uint8_t* m_ImageData = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_TextureFormat = kTexFormatARGB32;
    int m_CompleteImageSize = 0;
    TextureID m_UnscaledTexID;
    int m_ImageCount = 0;
    int m_TextureDimension = kTexDimNone;
    int m_LightmapFormat = 0;
    int m_GLWidth = 0;
    int m_GLHeight = 0;
    bool m_MipMap = false;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_UnscaledUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_IsUnreloadable = false;

private:
    // Reading: replaces the storage by `byteCount` bytes read from the stream (the read fills them whole;
    // PrepareStorageForRead zeroes only the block's bytes beyond them).
    template <class TransferFunction> void TransferImageData(TransferFunction& transfer);
    bool PrepareStorageForRead(unsigned byteCount);
    void FinishStorageAfterRead(unsigned byteCount);
};

// The next power of two at or above `value` (1 for values below 1).
int NextPowerOfTwo(int value);
// The stored level whose power-of-two size matches the destination.
int SourceMipLevelForBlit(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

// Reloading a texture that keeps no pixels asks the persistent manager to read it again from its
// file; until InstallTextureHooks (GraphicsRegistration.h) sets this hook, such a reload answers
// false and keeps the texture.
extern bool (*gReloadTextureFromDisk)(Object* object);

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kNoTransferFlags);
    transfer.Transfer(m_Height, "m_Height", kNoTransferFlags);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kNoTransferFlags);
    int format = (int)m_TextureFormat;
    transfer.Transfer(format, "m_TextureFormat", kNoTransferFlags);
    m_TextureFormat = (TextureFormat)format;
    transfer.Transfer(m_MipMap, "m_MipMap", kNoTransferFlags);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kNoTransferFlags);
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kNoTransferFlags);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kNoTransferFlags);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kNoTransferFlags);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings", kNoTransferFlags);
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat", kNoTransferFlags);
    // The reference-remapping transfer has no typeless data and skips the pixels.
    if constexpr (requires(unsigned size) { transfer.TransferTypeless(&size, "image data", 0); })
        TransferImageData(transfer);
}

template <class TransferFunction> void Texture2D::TransferImageData(TransferFunction& transfer)
{
    unsigned byteCount = (unsigned)m_CompleteImageSize * (unsigned)m_ImageCount;
    if (!m_ImageData)
        byteCount = 0;
    transfer.TransferTypeless(&byteCount, "image data", kHintBit0);
    if (TransferIsReading(transfer))
    {
        // A count no buffer can hold leaves the texture without pixels.
        if (PrepareStorageForRead(byteCount))
            transfer.TransferTypelessData(byteCount, m_ImageData, 0);
        FinishStorageAfterRead(byteCount);
    }
    else
        transfer.TransferTypelessData(byteCount, m_ImageData, 0);
}
