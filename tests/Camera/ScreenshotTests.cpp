// Screenshots that scripts ask for (Application.CaptureScreenshot's queue, Runtime/Misc/SystemServices.h)
// written at the frame's end (Runtime/Camera/ScreenCapture.h): the file is a picture of the window, and
// a frame's requests hold one, the last, whatever their number.
#include "Runtime/Camera/ScreenCapture.h"
#include "Runtime/Misc/PlatformPaths.h"
#include "Runtime/Misc/SystemServices.h"
#include "tests/Camera/CameraTestSupport.h"
#include "tests/Support/PictureCompare.h"

#include <GLES/gl.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The RGB of a picture's pixel, counted from its top left.
std::string RGBAt(const Picture& picture, int x, int y)
{
    const unsigned char* p = &picture.rgba[(size_t(y) * picture.width + x) * 4];
    return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
}
} // namespace

TEST_F(CameraTest, AFramesScreenshotRequestsHoldOneAndTheLastIsWrittenAsTheWindowsPicture)
{
    const fs::path home = fs::path(testing::TempDir()) / ("screenshots-" + std::to_string(getpid()));
    fs::remove_all(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string folder = GetPersistentDataPath();
    ASSERT_FALSE(folder.empty());
    InstallScreenCaptureHooks();

    // Blue, with a red square in the window's bottom left corner (the window's origin).
    FillSurface(0.0f, 0.0f, 1.0f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 16, 16);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    constexpr int kRequests = 200;
    for (int i = 0; i < kRequests; ++i)
        ASSERT_TRUE(QueueScreenshot("shot" + std::to_string(i) + ".png"));
    UpdateCaptureScreenshot();
    for (int i = 0; i + 1 < kRequests; ++i)
        EXPECT_FALSE(fs::exists(fs::path(folder) / ("shot" + std::to_string(i) + ".png"))) << i;
    const fs::path last = fs::path(folder) / ("shot" + std::to_string(kRequests - 1) + ".png");
    Picture picture;
    ASSERT_TRUE(ReadPicture(last.string(), picture));
    ASSERT_EQ(picture.width, kSize);
    ASSERT_EQ(picture.height, kSize);
    // Top row first: the window's bottom left is the picture's last rows.
    EXPECT_EQ(RGBAt(picture, 0, kSize - 1), "255 0 0");
    EXPECT_EQ(RGBAt(picture, 15, kSize - 16), "255 0 0");
    EXPECT_EQ(RGBAt(picture, 16, kSize - 1), "0 0 255");
    EXPECT_EQ(RGBAt(picture, 0, 0), "0 0 255");
    EXPECT_EQ(RGBAt(picture, kSize - 1, kSize - 17), "0 0 255");

    // The request was taken: the next frame's end writes nothing.
    fs::remove(last);
    UpdateCaptureScreenshot();
    EXPECT_FALSE(fs::exists(last));
    // Shutdown drops a request no frame's end took.
    ASSERT_TRUE(QueueScreenshot("dropped.png"));
    FinishAllCaptureScreenshot();
    UpdateCaptureScreenshot();
    EXPECT_FALSE(fs::exists(fs::path(folder) / "dropped.png"));

    SetScreenshotCaptureInstalled(false);
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(home);
}
