// tests/Game/ReferencePictures.h
// Screenshots of the game's checks compared with the small pictures of tests/Game/reference/.
#pragma once
#include "tests/Support/PictureCompare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The screenshot, downscaled to 240x160, matches reference/<name>.png within a small tolerance. A
// missing reference fails and leaves the downscaled picture beside the screenshot, to be looked at
// before it is kept.
inline void ExpectMatchesReference(const std::filesystem::path& screenshot, const std::string& name)
{
    Picture full, reference;
    ASSERT_TRUE(ReadPicture(screenshot.string(), full)) << screenshot;
    ASSERT_EQ(full.width, 960);
    ASSERT_EQ(full.height, 640);
    const Picture small = Downscaled(full, 4);
    const std::filesystem::path referencePath =
        std::filesystem::path(QUELT_GAME_TESTS_FOLDER) / "reference" / (name + ".png");
    if (!ReadPicture(referencePath.string(), reference))
    {
        const std::filesystem::path written = std::filesystem::path(QUELT_TEST_SCRATCH) / (name + ".png");
        WritePicture(written.string(), small);
        FAIL() << "no reference " << referencePath << "; the run's picture is " << written;
    }
    const PictureDifference difference = ComparePictures(small, reference, kPictureTolerance);
    ASSERT_TRUE(difference.sameSize) << name;
    EXPECT_TRUE(PicturesMatch(difference))
        << name << ": " << difference.differing << " values off, largest " << difference.largest
        << "; the run's screenshot is " << screenshot;
}
