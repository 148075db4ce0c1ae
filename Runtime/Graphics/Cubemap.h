// Runtime/Graphics/Cubemap.h
// `Cubemap` (class 89): a Texture2D of six square power-of-two images, its faces in the order of
// CubemapFace (+X, -X, +Y, -Y, +Z, -Z). It stores, serializes and reads pixels exactly as Texture2D
// (the face is the image index). The OpenGL ES 1.1 device has no cube textures, so on it a cubemap
// never reaches the device: its upload does nothing and logs nothing.
#pragma once
#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
    REGISTER_DERIVED_CLASS(Cubemap, Texture2D)
    DECLARE_OBJECT_SERIALIZE(Cubemap)
public:
    static constexpr int kFaceCount = 6;

    Cubemap(BaseAllocator* allocator, ObjectCreationMode mode);

    TextureDimension GetDimension() const override { return kTexDimCUBE; }
    // Square power-of-two sides only ("Texture has non-power of two size", "Cubemap faces must be
    // square", naming the object); always six images, whatever `imageCount` asks.
    bool InitTexture(int width, int height, TextureFormat format, int flags = kMipmapMask,
                     int imageCount = kFaceCount) override;
    // Only on a device with cube textures, which this one is not.
    void UploadTexture(bool force) override;
};

template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
