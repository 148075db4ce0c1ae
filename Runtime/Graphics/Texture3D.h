// Runtime/Graphics/Texture3D.h
// `Texture3D` (class 117): a Texture2D whose images are the slices of a volume (image z is slice z),
// each a power-of-two 2-D image with its own mip chain when asked for. It stores, serializes and reads
// pixels exactly as Texture2D. The OpenGL ES 1.1 device has no 3-D textures: an upload reaches the
// device, which refuses it with its logged error, and the texture still counts as uploaded.
#pragma once
#include "Runtime/Graphics/Texture2D.h"

class Texture3D : public Texture2D
{
    REGISTER_DERIVED_CLASS(Texture3D, Texture2D)
    DECLARE_OBJECT_SERIALIZE(Texture3D)
public:
    Texture3D(BaseAllocator* allocator, ObjectCreationMode mode);

    TextureDimension GetDimension() const override { return kTexDim3D; }
    // Width, height and depth powers of two ("Texture has non-power of two size", naming the object);
    // the fifth argument is the depth.
    bool InitTexture(int width, int height, TextureFormat format, int flags = kMipmapMask,
                     int depth = 1) override;
    void UploadTexture(bool force) override;
    // 1 without mip maps, else the levels of a width x height x depth volume.
    int CountMipmaps() const override;
};

template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
