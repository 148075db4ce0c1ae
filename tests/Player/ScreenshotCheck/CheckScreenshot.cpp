// Checks a player screenshot against a small reference picture: the screenshot, averaged down over
// square blocks of `factor` pixels, must have the reference's size and differ from it by more than a
// small tolerance in at most 1 % of the channel values.
// Usage: check-screenshot <screenshot.png> <reference.png> <factor>; exit status 0 when it matches,
// 1 when not, 2 for a wrong command line.
#include "tests/Support/PictureCompare.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int factor = argc == 4 ? std::atoi(argv[3]) : 0;
    if (argc != 4 || factor < 1)
    {
        std::fprintf(stderr, "usage: check-screenshot <screenshot.png> <reference.png> <factor>\n");
        return 2;
    }
    Picture full, reference;
    if (!ReadPicture(argv[1], full))
    {
        std::fprintf(stderr, "%s is not a readable PNG\n", argv[1]);
        return 1;
    }
    if (!ReadPicture(argv[2], reference))
    {
        std::fprintf(stderr, "%s is not a readable PNG\n", argv[2]);
        return 1;
    }
    const Picture small = Downscaled(full, factor);
    const PictureDifference difference = ComparePictures(small, reference, kPictureTolerance);
    if (!difference.sameSize)
    {
        std::fprintf(stderr, "the screenshot is %dx%d (%dx%d downscaled), the reference %dx%d\n", full.width,
                     full.height, small.width, small.height, reference.width, reference.height);
        return 1;
    }
    if (!PicturesMatch(difference))
    {
        std::fprintf(stderr, "%zu of %zu channel values differ by more than %d (largest %d)\n",
                     difference.differing, difference.values, kPictureTolerance, difference.largest);
        return 1;
    }
    std::printf("%dx%d matches %s (%zu values off, largest difference %d)\n", full.width, full.height,
                argv[2], difference.differing, difference.largest);
    return 0;
}
