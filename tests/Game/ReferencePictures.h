// The game checks' reference pictures: a 960x640 screenshot, downscaled to 240x160, matches
// tests/Game/reference/<name>.png within a small tolerance. A missing reference fails and leaves the
// downscaled picture in the scratch folder, to be looked at before it is kept.
#pragma once
#include "tests/Support/PictureCompare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline void ExpectMatchesReference(const std::filesystem::path& screenshot, const std::string& name)
{
    namespace fs = std::filesystem;

    Picture full, reference;
    ASSERT_TRUE(ReadPicture(screenshot.string(), full)) << screenshot;
    ASSERT_EQ(full.width, 960);
    ASSERT_EQ(full.height, 640);
    const Picture small = Downscaled(full, 4);
    const fs::path referencePath = fs::path(QUELT_GAME_TESTS_FOLDER) / "reference" / (name + ".png");
    if (!ReadPicture(referencePath.string(), reference))
    {
        const fs::path written = fs::path(QUELT_TEST_SCRATCH) / (name + ".png");
        WritePicture(written.string(), small);
        FAIL() << "no reference " << referencePath << "; the run's picture is " << written;
    }
    const PictureDifference difference = ComparePictures(small, reference, kPictureTolerance);
    ASSERT_TRUE(difference.sameSize) << name;
    EXPECT_TRUE(PicturesMatch(difference))
        << name << ": " << difference.differing << " values off, largest " << difference.largest
        << "; the run's screenshot is " << screenshot;
}
