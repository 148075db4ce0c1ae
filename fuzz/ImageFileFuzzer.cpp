// libFuzzer target for picture files loaded into a texture (libjpeg, libpng and our glue): the input is
// the file's bytes, in a heap block of exactly its size so that any read past it is caught. Each input
// is loaded twice into one texture (the second load may keep the storage the first made), and the
// texture must then hold one image of the size and format it reports.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Texture2D.h"
#include "fuzz/SerializedFileInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartSerializedFileInputOnce(&RegisterGraphicsClasses);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size > 0 ? size : 1]);
    std::memcpy(bytes.get(), data, size);
    auto* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->InitTexture(2, 2, kTexFormatARGB32, Texture2D::kMipmapMask, 1);
    for (int load = 0; load < 2; ++load)
    {
        if (!LoadMemoryBufferIntoTexture(*texture, bytes.get(), size, kLoadImageUncompressed))
            std::abort();
        const TextureFormat format = texture->GetTextureFormat();
        if (texture->GetImageCount() != 1 || (format != kTexFormatRGB24 && format != kTexFormatARGB32))
            std::abort();
        // Every texel of the reported size must be readable.
        ImageReference view;
        if (!texture->GetWriteImageReference(&view, 0, 0) || view.GetWidth() != texture->GetDataWidth())
            std::abort();
        volatile uint8_t last = view.GetRowPtr(view.GetHeight() - 1)[view.GetRowBytes() - 1];
        (void)last;
    }
    DestroySingleObject(texture);
    return 0;
}
