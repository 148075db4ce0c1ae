/*
 * Checks the PlayerSettings object: its defaults, its stored byte layout, the range check on load,
 * and its place in the manager context. The fixture produces a fresh settings object for each test
 * and destroys it afterwards. SampleStream builds one stream by hand that the read, write and
 * range tests share, so the expected layout is spelled out in one place. The last test needs no
 * settings object and looks only at how the classes are registered.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "tests/Shell/ShellTestSupport.h"
#include "tests/Support/FileRoundTrip.h"

#include <gtest/gtest.h>

using namespace ShellTest;

namespace
{
class PlayerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureClassesRegistered();
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(ClassID(PlayerSettings)));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // m_Settings without a check.
        ASSERT_NE(m_Settings, nullptr);
    }
    void TearDown() override { DestroySingleObject(m_Settings); }

    PlayerSettings* m_Settings = nullptr;
};

// A main-data stream of the player settings with every field set apart from its default.
std::vector<uint8_t> SampleStream(int renderingPath)
{
    // The order of the calls is the layout itself: moving, adding or dropping one shifts the
    // fields after it. Each run of single bytes is followed by Align, so the next value starts on
    // a boundary. Only the rendering path varies, so that the range test can store values outside
    // the range.
    return ByteBuilder()
        .Byte(1) // AndroidProfiler
        .Align()
        .Int(3) // defaultScreenOrientation
        .Int(1) // targetDevice
        .Int(4) // targetPlatform
        .Int(1) // targetResolution
        .Align()
        .String("Plovex Games")
        .String("Plovex")
        .String("reserved")
        .Int(480) // defaultScreenWidth
        .Int(320) // defaultScreenHeight
        .Int(640) // defaultScreenWidthWeb
        .Int(400) // defaultScreenHeightWeb
        .Int(renderingPath)
        .Int(0)  // displayResolutionDialog
        .Byte(1) // defaultIsFullScreen
        .Byte(1) // useAlphaInDashboard
        .Byte(1) // runInBackground
        .Byte(1) // captureSingleScreen
        .Byte(0) // reserved
        .Byte(1) // Override IPod Music
        .Byte(0) // usePlayerLog
        .Align()
        .Byte(1)
        .Byte(0)
        .Byte(1)
        .Byte(0)
        .Byte(1) // 4:3, 5:4, 16:10, 16:9, Others
        .Align()
        .Bytes();
}
} // namespace

TEST_F(PlayerSettingsTest, StartsWithTheDocumentedDefaults)
{
    EXPECT_EQ(m_Settings->companyName, "");
    EXPECT_EQ(m_Settings->productName, "");
    EXPECT_FALSE(m_Settings->AndroidProfiler);
    EXPECT_EQ(m_Settings->defaultScreenOrientation, 0);
    EXPECT_EQ(m_Settings->targetDevice, 2);
    EXPECT_EQ(m_Settings->targetPlatform, 1);
    EXPECT_EQ(m_Settings->targetResolution, 0);
    EXPECT_EQ(m_Settings->defaultScreenWidth, 1024);
    EXPECT_EQ(m_Settings->defaultScreenHeight, 768);
    EXPECT_EQ(m_Settings->defaultScreenWidthWeb, 600);
    EXPECT_EQ(m_Settings->defaultScreenHeightWeb, 450);
    EXPECT_EQ(m_Settings->displayResolutionDialog, 1);
    // A new object supports all aspect ratios. The sample stream turns two of them off, which
    // shows that they are read one by one.
    for (bool supported : m_Settings->m_SupportedAspectRatios.supported)
        EXPECT_TRUE(supported);
    EXPECT_EQ(m_Settings->m_RenderingPath, 1);
    EXPECT_FALSE(m_Settings->defaultIsFullScreen);
    EXPECT_FALSE(m_Settings->runInBackground);
    EXPECT_FALSE(m_Settings->overrideIPodMusic);
    EXPECT_TRUE(m_Settings->usePlayerLog);
    EXPECT_EQ(m_Settings->absoluteURL, "");
    EXPECT_EQ(m_Settings->srcValue, "");
}

TEST_F(PlayerSettingsTest, ReadsEveryFieldFromTheMainDataLayout)
{
    // The sample uses 2 for the rendering path because it lies within the range and differs from
    // the default of 1.
    ASSERT_TRUE(ReadObjectBytes(*m_Settings, SampleStream(2)));
    EXPECT_TRUE(m_Settings->AndroidProfiler);
    EXPECT_EQ(m_Settings->defaultScreenOrientation, 3);
    EXPECT_EQ(m_Settings->targetDevice, 1);
    EXPECT_EQ(m_Settings->targetPlatform, 4);
    EXPECT_EQ(m_Settings->targetResolution, 1);
    EXPECT_EQ(m_Settings->companyName, "Plovex Games");
    EXPECT_EQ(m_Settings->productName, "Plovex");
    // The four sizes are all different, so two swapped fields in the layout would show up here.
    EXPECT_EQ(m_Settings->defaultScreenWidth, 480);
    EXPECT_EQ(m_Settings->defaultScreenHeight, 320);
    EXPECT_EQ(m_Settings->defaultScreenWidthWeb, 640);
    EXPECT_EQ(m_Settings->defaultScreenHeightWeb, 400);
    EXPECT_EQ(m_Settings->m_RenderingPath, 2);
    EXPECT_EQ(m_Settings->displayResolutionDialog, 0);
    EXPECT_TRUE(m_Settings->defaultIsFullScreen);
    EXPECT_TRUE(m_Settings->useAlphaInDashboard);
    EXPECT_TRUE(m_Settings->runInBackground);
    EXPECT_TRUE(m_Settings->captureSingleScreen);
    EXPECT_TRUE(m_Settings->overrideIPodMusic);
    // This flag defaults to true, so the sample stores 0 for it, the reverse of the flags checked
    // above.
    EXPECT_FALSE(m_Settings->usePlayerLog);

    // Stream order 1, 0, 1, 0, 1 is "4:3", "5:4", "16:10", "16:9", "Others".
    const AspectRatios& ratios = m_Settings->m_SupportedAspectRatios;
    EXPECT_TRUE(ratios.supported[AspectRatios::k4by3]);
    EXPECT_FALSE(ratios.supported[AspectRatios::k5by4]);
    EXPECT_TRUE(ratios.supported[AspectRatios::k16by10]);
    EXPECT_FALSE(ratios.supported[AspectRatios::k16by9]);
    EXPECT_TRUE(ratios.supported[AspectRatios::kOthers]);
}

TEST_F(PlayerSettingsTest, WritesBackTheBytesItRead)
{
    const std::vector<uint8_t> stream = SampleStream(2);
    ASSERT_TRUE(ReadObjectBytes(*m_Settings, stream));
    // Comparing the whole stream also covers what the field checks never look at: the reserved
    // text, the reserved byte and the padding. It catches a field written in another order or
    // width than it is read.
    EXPECT_EQ(WriteObjectBytes(*m_Settings), stream);
}

TEST_F(PlayerSettingsTest, LoadingKeepsTheRenderingPathWithinRange)
{
    // Values outside 0 to 2 move to the nearest end: 5 and 3 become 2, and -1 becomes 0. Those
    // inside stay as they are.
    const struct
    {
        int stored;
        int kept;
    } cases[] = {{5, 2}, {-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}};
    FileRoundTrip files;
    for (const auto& c : cases)
    {
        // The raw stream is the way to get a value outside the range into the object. The check
        // below is made on the object that Load returns, not on m_Settings.
        ASSERT_TRUE(ReadObjectBytes(*m_Settings, SampleStream(c.stored)));
        PlayerSettings* loaded = files.Load(*m_Settings);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_RenderingPath, c.kept) << c.stored;
    }
}

TEST_F(PlayerSettingsTest, RunInBackgroundFollowsTheManagerInSlotZero)
{
    // Without a manager in the slot the getter answers false and the setter does nothing, so both
    // may be called before the settings are loaded.
    EXPECT_FALSE(GetPlayerRunInBackground());
    SetPlayerRunInBackground(true); // nothing to set yet
    EXPECT_FALSE(GetPlayerRunInBackground());

    SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Settings);
    // From here on both functions work on the object in the slot, so the flag can be checked on
    // the object as well as through the getter.
    EXPECT_EQ(GetPlayerSettingsPtr(), m_Settings);
    SetPlayerRunInBackground(true);
    EXPECT_TRUE(m_Settings->runInBackground);
    EXPECT_TRUE(GetPlayerRunInBackground());
    // The slot holds a plain pointer, so it must be emptied before TearDown destroys the object.
    // The checks above are EXPECT and not ASSERT, so a failing one still reaches this line.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
}

TEST(SettingsRegistration, RealClassesTakeTheirRowsInsteadOfPlaceholders)
{
    EnsureClassesRegistered();
    // A placeholder under the same ID would satisfy the name checks below, so the real classes are
    // asked for first.
    EXPECT_FALSE(Object::IsPlaceholderClass(ClassID(PlayerSettings)));
    EXPECT_FALSE(Object::IsPlaceholderClass(ClassID(BuildSettings)));
    EXPECT_EQ(Object::StringToClassID("PlayerSettings"), 129);
    EXPECT_EQ(Object::StringToClassID("BuildSettings"), 141);
    EXPECT_TRUE(Object::IsDerivedFromClassID(129, ClassID(GlobalGameManager)));
    // The context keeps a class ID for each slot, and it must agree with the registered IDs: 129
    // for the player settings and 141 for the build settings.
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[ManagerContext::kPlayerSettings], 129);
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[ManagerContext::kBuildSettings], 141);
}
