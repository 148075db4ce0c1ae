// tests/Support/PictureCompare.h
// Screenshots against small reference pictures: PNG reading and writing (8-bit RGBA, rows top to
// bottom), block-mean downscaling, and a comparison that counts the channel values that differ by more
// than a tolerance.
#pragma once
#include <string>
#include <vector>

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // rows top to bottom
};

// False when the file is missing or not a PNG.
bool ReadPicture(const std::string& path, Picture& picture);
bool WritePicture(const std::string& path, const Picture& picture);
// Each pixel the mean of a factor x factor block (a partial block at the edges is dropped).
Picture Downscaled(const Picture& picture, int factor);

struct PictureDifference
{
    bool sameSize = false;
    size_t differing = 0; // channel values off by more than the tolerance
    int largest = 0;
    size_t values = 0;
};
PictureDifference ComparePictures(const Picture& a, const Picture& b, int tolerance);
// llvmpipe draws the same bytes run to run; the tolerance and the 1 % share allow for rounding on another
// Mesa.
constexpr int kPictureTolerance = 12;
inline bool PicturesMatch(const PictureDifference& difference)
{
    return difference.sameSize && difference.differing <= difference.values / 100;
}
