// Runtime/Graphics/ImageDecoding.h
// JPEG and PNG files held in memory into a Texture2D's pixels (libjpeg, libpng). The JPEG loader runs
// first, then the PNG loader; a buffer neither accepts becomes an 8 x 8 RGB24 placeholder (a red
// question mark on white). Library errors return control to the loader, never end the program.
//
// Results: JPEG pictures land as RGB24 (greyscale copied into all three channels; CMYK is refused),
// PNG pictures as ARGB32 (no alpha gives 255; palettes with transparency keep it; 16-bit samples are
// reduced to 8; a gamma chunk is corrected for a screen gamma of 2.0). File rows are top to bottom,
// texture rows bottom to top, so file row i lands in texture row height - 1 - i. The texture keeps its
// storage when size and format already match, else it is re-initialised keeping its mip-map flag.
// A picture the texture cannot hold (a side above the texture limit) gives the placeholder.
//
// Truncated JPEG data decodes as far as it goes (an end-of-image marker is synthesised, with the
// library's warning); truncated PNG data fails the PNG decode.
#pragma once
#include <cstddef>

class Texture2D;

enum LoadImageCompression
{
    kLoadImageUncompressed = 0,
    // Asked by scripts for DXT textures; never permitted by this device, so loading stays uncompressed.
    kLoadImageCompressed = 2
};

// Decodes `data` into the texture and uploads it (mip chain rebuilt). True when the texture was
// updated, also when it received the placeholder because the bytes were no picture.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const unsigned char* data, size_t size,
                                 LoadImageCompression compression);

// Whether a picture of this size may be decoded at all: neither side from 4,294,967,293 up (unsigned),
// and width x height x 16 fits a signed 32-bit integer.
bool ImageSizeBoundCheck(unsigned width, unsigned height);
