// plovex plays the bundle of tests/ParticlesPlayer/particles.json: level 1 holds sparks that a script
// reads back through ParticleEmitter.particles after 20 frames of the level and then loads the level
// again, a second emitter the script drives through the managed API, a fountain whose particles
// bounce off a box collider, a one-shot burst whose animator destroys its object, and a row of six
// emitters, one per render mode (billboard, forward stretch, sorted billboard, stretch, horizontal and
// vertical billboards, left to right) beside a second fountain bouncing off a drawn block, and a
// renderer without emitter whose flip-book grid is far too fine (46341 x 46340 tiles). The scripts
// log what they see; these tests read the lines back and compare the last frame with the reference
// picture beside the description (checked by eye when it was made). A second run must draw the same
// bytes.
#include "tests/ScriptedPlayer/PlovexRun.h"
#include "tests/Support/PictureCompare.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
constexpr int kFrames = 60;

// One per process: the program's shards each play the bundle at once, and a shared file could be read
// while another shard's player rewrites it.
std::string Screenshot(int run)
{
    return std::string(QUELT_BUNDLE) + "/run" + std::to_string(run) + "-" + std::to_string(getpid()) + ".png";
}

ProcessResult Play(int run)
{
    return RunPlovex(QUELT_BUNDLE, kFrames, {"--size", "160x96", "--screenshot", Screenshot(run)}, {});
}

const ProcessResult& PlayedOnce()
{
    static const ProcessResult run = Play(1);
    return run;
}

std::vector<std::string> Lines()
{
    return MarkedLines(PlayedOnce().output, "particles: ");
}

std::string FirstStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return line;
    return "missing: " + prefix;
}

// The part of a "load N ..." line after its load number.
std::string AfterLoadNumber(const std::string& line)
{
    const size_t space = line.find(' ', 5);
    return space == std::string::npos ? line : line.substr(space);
}
} // namespace

// One run answers every behaviour its scripts log (each gtest case is a process of its own, and each
// process plays the bundle once).
TEST(ParticlesPlayer, ScriptsSeeRepeatableParticlesTheApiCollisionsAndTheBurst)
{
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    const std::vector<std::string> lines = Lines();
    {
        SCOPED_TRACE("two loads of the level give the same particles");
        const std::string first = FirstStarting(lines, "load 1 ");
        const std::string second = FirstStarting(lines, "load 2 ");
        EXPECT_EQ(first.rfind("load 1 count=", 0), 0u) << PlayedOnce().output;
        EXPECT_EQ(first.find("count=0 "), std::string::npos) << first;
        EXPECT_EQ(AfterLoadNumber(first), AfterLoadNumber(second))
            << "the generators are reseeded at every load";
    }
    {
        SCOPED_TRACE("the managed API stores, clamps, converts and refuses");
        EXPECT_EQ(FirstStarting(lines, "api minEnergy"),
                  "api minEnergy=0.0000 minSize=-3.0000 angularVelocity=45.0000 rndAngularVelocity=0.0000");
        EXPECT_EQ(FirstStarting(lines, "api negative"), "api negative count emits=0");
        EXPECT_EQ(FirstStarting(lines, "api count"), "api count emits=3");
        EXPECT_EQ(FirstStarting(lines, "api single"),
                  "api single emit color=1.0000,0.5020,0.0000 rotation=90.0000 position=3.0000");
        EXPECT_EQ(FirstStarting(lines, "api written"), "api written kept=2 startEnergy=1.0000");
        EXPECT_EQ(FirstStarting(lines, "api null array"), "api null array leaves=0");
        EXPECT_EQ(FirstStarting(lines, "api four"), "api four colours raise QueltException: Array needs to "
                                                    "contain exactly 5 Colors for colorAnimation.");
        EXPECT_EQ(FirstStarting(lines, "api null colours"), "api null colours raise NullReferenceException");
        EXPECT_EQ(FirstStarting(lines, "api colours"), "api colours=5 firstAlpha=0.0392");
        EXPECT_EQ(FirstStarting(lines, "api autodestruct"), "api autodestruct=True force=-2.0000");
        EXPECT_EQ(FirstStarting(lines, "api animatedTextureCount"),
                  "api animatedTextureCount=4 tiles=0 widthCurve null=True mode=Stretch");
        EXPECT_EQ(FirstStarting(lines, "api uvAnimationXTile"), "api uvAnimationXTile=2");
    }
    {
        SCOPED_TRACE("both sides of a particle hit receive OnParticleCollision");
        EXPECT_NE(std::find(lines.begin(), lines.end(), "collision Fountain other=Block"), lines.end())
            << PlayedOnce().output;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "collision Block other=Fountain"), lines.end());
    }
    {
        SCOPED_TRACE("a one-shot burst with autodestruct destroys its object after its last particle");
        EXPECT_EQ(FirstStarting(lines, "burst holds"), "burst holds 12");
        const std::string destroyed = FirstStarting(lines, "burst destroyed at frame ");
        ASSERT_EQ(destroyed.rfind("burst destroyed at frame ", 0), 0u) << PlayedOnce().output;
        // 0.3 s of life at 1/30 s a frame: gone after about ten frames, well before the reload.
        const int frame = std::stoi(destroyed.substr(std::string("burst destroyed at frame ").size()));
        EXPECT_GE(frame, 9);
        EXPECT_LE(frame, 14);
    }
    {
        SCOPED_TRACE("a flip-book grid of two billion cells is refused instead of taking 34 GB");
        EXPECT_NE(PlayedOnce().output.find("The particle renderer's UV animation of 46341 x 46340 tiles has "
                                           "more than 65536 frames. Drawing the whole texture instead."),
                  std::string::npos)
            << PlayedOnce().output;
    }
}

TEST(ParticlesPlayer, TheLastFrameMatchesItsReferenceAndASecondRunDrawsTheSameBytes)
{
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    const ProcessResult second = Play(2);
    ASSERT_EQ(second.status, 0) << second.output;
    Picture first, again, reference;
    ASSERT_TRUE(ReadPicture(Screenshot(1), first));
    ASSERT_TRUE(ReadPicture(Screenshot(2), again));
    EXPECT_TRUE(first.rgba == again.rgba) << "fixed seeds and a fixed step give the same particles";

    ASSERT_TRUE(ReadPicture(QUELT_REFERENCE_PICTURE, reference))
        << "the reference is missing; the run wrote " << Screenshot(1);
    ASSERT_EQ(first.width, reference.width);
    ASSERT_EQ(first.height, reference.height);
    // llvmpipe draws the same bytes run to run; the tolerance allows for rounding on another Mesa.
    const PictureDifference difference = ComparePictures(first, reference, 8);
    EXPECT_TRUE(PicturesMatch(difference))
        << difference.differing << " values differ, the largest by " << difference.largest;
}
