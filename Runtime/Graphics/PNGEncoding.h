// Runtime/Graphics/PNGEncoding.h
// Images into PNG files held in memory (libpng, zlib level 1). RGB24 and RGB565 images are written as
// 8-bit RGB, every other format as 8-bit RGBA, after a conversion copy. Image rows are stored bottom to
// top, so the last stored row is written first. Library errors make the call answer false.
#pragma once
#include "Runtime/Graphics/Image/Image.h"
#include <cstdint>
#include <string>
#include <vector>

// True when `out` holds the PNG file of the image (it is cleared first).
bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& out);
// Encodes the image and writes the file (created or truncated); false when either step fails.
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path);
