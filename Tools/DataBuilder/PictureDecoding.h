// Tools/DataBuilder/PictureDecoding.h
// PNG and JPEG files decoded into RGBA pixels for the builder's textures, with libpng and libjpeg.
// Rows come out in texture order, bottom to top: file row i becomes row height - 1 - i. Greyscale
// pictures give grey colour channels; pictures without alpha give alpha 255. No gamma correction is
// applied, so stored pixels are the file's own values. Any library error is a failed decode with the
// library's message; nothing is printed. Pure functions, any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DecodedPicture
{
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<uint8_t> rgba; // width x height x 4 bytes, bottom row first
};

// Recognises the format by its signature; false with a reason for anything else or a broken file.
bool DecodePicture(const std::string& bytes, DecodedPicture& picture, std::string& error);
