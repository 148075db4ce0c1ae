// Software decoding of block-compressed pixels into RGBA32 (bytes R, G, B, A).
//
// `DecompressNativeTextureFormat` is the device's native decoder: it decodes ETC1 only (the
// standard OES_compressed_ETC1_RGB8_texture stream: 8-byte blocks, row by row) and answers false,
// writing nothing, for every other format. The destination is `destinationWidth` pixels per row
// and must hold max(width, 4) x max(height, 4) pixels; pixels of blocks that reach past the
// destination's width or height are dropped, never written out of bounds.
//
// `DecodeDXTBlock` decodes one S3TC block (DXT1 8 bytes, DXT3/DXT5 16 bytes) into 16 pixels, row
// by row; the pixel reads of images use it.
#pragma once

#include "Runtime/Graphics/Image/TextureFormat.h"

#include <cstdint>

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const void* sourceBlocks,
                                   int destinationWidth, int destinationHeight, uint32_t* destination);

// False for formats other than DXT1, DXT3 and DXT5 (the output is then untouched).
bool DecodeDXTBlock(TextureFormat format, const uint8_t* block, uint8_t outRGBA[16][4]);

// Any block-compressed level into RGBA32 words: ETC1 through the native decoder, DXT block by
// block, and formats without a software decoder (PVRTC) as cleared pixels. Rows are
// `destinationWidth` pixels long; the same clipping as above.
void DecodeCompressedLevel(TextureFormat format, int width, int height, const void* sourceBlocks,
                           int destinationWidth, int destinationHeight, uint32_t* destination);

// Decodes one ETC1 block (bytes 0-7) into 16 RGBA pixels, row by row.
void DecodeETC1Block(const uint8_t* block, uint8_t outRGBA[16][4]);
