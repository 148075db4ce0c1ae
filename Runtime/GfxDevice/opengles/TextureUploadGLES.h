// Texture upload and readback on OpenGL ES 1.1. For each texture format the upload format is the
// format itself when the device supports it, otherwise a fallback (RGBA32 unless the table names
// another); block-compressed data the device cannot take is decoded in software first (ETC1 with
// the native decoder, DXT with the S3TC block decoder; PVRTC, which has no software decoder,
// uploads as cleared pixels). Conversions go through the image blitter. Messages name
// "Runtime/GfxDevice/opengles/TexturesGLES". The device's UploadTexture2D, UploadTextureSubData2D
// and ReadbackImage forward here.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

#include <GLES/gl.h>

class GfxDevice;
class ImageReference;

// GL internal format, pixel format and type of a texture format (-1 where GL has none, 0 for
// rows the table does not list).
void GetUncompressedTextureFormat(TextureFormat format, int& internalFormat, int& pixelFormat, int& type);
// The format actually sent to GL; prints one console warning when block data must be decoded.
TextureFormat GetUploadFormat(TextureFormat format, bool& uploadCompressed, bool& decompress);

// Uploads `mipCount` source levels, skipping the `masterTextureLimit` largest (at most all but the
// last); levels larger than the maximum texture size are passed over.
void UploadTexture2DGLES(GfxDevice& device, TextureID texture, TextureDimension dimension,
                         const uint8_t* data, int width, int height, TextureFormat format, int mipCount,
                         bool ignored, int masterTextureLimit);
// Replaces a rectangle of one level. Block-compressed formats are refused with an error.
void UploadTextureSubData2DGLES(GfxDevice& device, TextureID texture, const uint8_t* data, int mipLevel,
                                int x, int y, int width, int height, TextureFormat format);
// Reads the framebuffer rectangle into the image at (destX, destY), clipped to the image. RGBA32,
// RGB24, ARGB32 and Alpha8 images; false (nothing read) for the others.
bool ReadbackTextureGLES(ImageReference& image, int left, int bottom, int width, int height, int destX,
                         int destY);
