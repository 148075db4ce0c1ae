// The screen manager's requests and orientation rules, and the quality settings' levels.
#include "InputTestSupport.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Input/PlayerPrefs.h"
#include "tests/Support/FileRoundTrip.h"
#include <map>

using InputTest::InputFixture;

namespace
{
// The base screen manager with its immediate changes recorded.
class RecordingScreen : public ScreenManager
{
public:
    // One recorded call, with the fields in the order of the method's parameters so that a braced
    // list of the arguments builds it.
    struct Call
    {
        int width, height;
        bool fullScreen;
        int refreshRate;
    };
    // Only notes the arguments and returns false without calling the base class, so a test judges
    // a change by the calls list and not by the size the screen reports.
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override
    {
        calls.push_back({width, height, fullScreen, refreshRate});
        return false;
    }
    void SetShowCursor(bool show) override { shown.push_back(show); }
    void SetLockCursor(bool lock) override { locked.push_back(lock); }

    std::vector<Call> calls;
    std::vector<bool> shown;
    std::vector<bool> locked;
};

// Each call of the hook appends two entries, the window first and the surface second, so a size of
// 2 means one call. The hook is a plain function pointer without a context argument, which is why
// the list lives outside the fixture.
std::vector<Rectf> s_WindowRects;
void RecordWindowRect(const Rectf& window, const Rectf& surface)
{
    s_WindowRects.push_back(window);
    s_WindowRects.push_back(surface);
}
bool ForbidFullScreen()
{
    return true;
}
} // namespace

// A request is only remembered. SetRequestedResolution passes the remembered one on and forgets
// it, so of 640x480 and 800x600 only the second arrives.
TEST(ScreenManagerRequests, ApplyOnlyAtTheFrameEndAndOnlyTheLast)
{
    RecordingScreen screen;
    screen.RequestResolution(640, 480, true, 75);
    screen.RequestResolution(800, 600, false, 60);
    EXPECT_TRUE(screen.calls.empty());
    screen.SetRequestedResolution();
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.calls[0].width, 800);
    EXPECT_EQ(screen.calls[0].height, 600);
    EXPECT_FALSE(screen.calls[0].fullScreen);
    EXPECT_EQ(screen.calls[0].refreshRate, 60);
    // No new request was made since the last call, so the count must stay at 1: applying a request
    // uses it up.
    screen.SetRequestedResolution();
    EXPECT_EQ(screen.calls.size(), 1u);

    // A request with -1 for either side is never applied.
    screen.RequestResolution(-1, 600, false, 60);
    // Applied before the next request is made. Otherwise the second request would replace the
    // first, and the -1 width would go untested.
    screen.SetRequestedResolution();
    screen.RequestResolution(800, -1, false, 60);
    screen.SetRequestedResolution();
    EXPECT_EQ(screen.calls.size(), 1u);
}

TEST(ScreenManagerRequests, FullScreenSwitchFollowsTheCapabilities)
{
    RecordingScreen screen;
    // Gives the screen a windowed size of 1024 x 768, which the full-screen request below has to
    // carry over, since it names no size itself.
    screen.SetupScreenManagerEditor(1024, 768);
    screen.RequestSetFullscreen(false); // already windowed: nothing
    screen.SetRequestedResolution();
    EXPECT_TRUE(screen.calls.empty());
    screen.RequestSetFullscreen(true);
    screen.SetRequestedResolution();
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.calls[0].width, 1024);
    EXPECT_TRUE(screen.calls[0].fullScreen);
    // Switching the mode alone passes 0 as the refresh rate, while the width comes from the
    // current size.
    EXPECT_EQ(screen.calls[0].refreshRate, 0);

    {
        // The hooks are fetched, changed in one field and set again, so that the other hooks keep
        // their values.
        ScreenManagerHooks hooks = GetScreenManagerHooks();
        hooks.isFullScreenForbidden = &ForbidFullScreen;
        SetScreenManagerHooks(hooks);
    }
    // With the hook answering true, this call must stop before SetResolutionImmediate. The one
    // recorded call is still the one from the request above.
    screen.SetIsFullScreenImmediate(true);
    {
        // The hooks are not part of the screen object and would outlast it, and this test has no
        // fixture to restore them, so the hook is cleared here.
        ScreenManagerHooks hooks = GetScreenManagerHooks();
        hooks.isFullScreenForbidden = nullptr;
        SetScreenManagerHooks(hooks);
    }
    EXPECT_EQ(screen.calls.size(), 1u);
}

TEST(ScreenManagerRequests, CursorAndOrientationFlags)
{
    RecordingScreen screen;
    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    EXPECT_EQ(screen.shown, std::vector<bool>{true});
    screen.SetAllowCursorLock(true);
    // Permission alone locks nothing. Withdrawing it, as the next step does, sends an unlock at
    // once.
    EXPECT_TRUE(screen.locked.empty());
    screen.SetAllowCursorLock(false);
    EXPECT_EQ(screen.locked, std::vector<bool>{false});

    // The orientations are bits of a mask, and all four start enabled. Clearing the two named
    // below removes 10 from 15 and leaves 5.
    EXPECT_EQ(screen.GetEnabledOrientations(), 15);
    screen.SetIsOrientationEnabled(kAutorotateToPortraitUpsideDown | kAutorotateToLandscapeRight, false);
    EXPECT_EQ(screen.GetEnabledOrientations(), 5);
    screen.SetIsOrientationEnabled(kAutorotateToLandscapeRight, true);
    EXPECT_TRUE(screen.GetIsOrientationEnabled(kAutorotateToLandscapeRight));
    EXPECT_TRUE(screen.GetResolutions(32, false).empty());
}

// Adds the window rectangle recorder to the input fixture. The base is set up first and torn down
// last, so the hook is in place only while the base fixture is.
class ScreenFixture : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        s_WindowRects.clear();
        {
            ScreenManagerHooks hooks = GetScreenManagerHooks();
            hooks.setWindowRect = &RecordWindowRect;
            SetScreenManagerHooks(hooks);
        }
    }
    void TearDown() override
    {
        {
            ScreenManagerHooks hooks = GetScreenManagerHooks();
            hooks.setWindowRect = nullptr;
            SetScreenManagerHooks(hooks);
        }
        InputFixture::TearDown();
    }
};

// The surface stays 320 x 480 throughout. A request for its size with the sides swapped is met by
// turning the screen, and a request for the size as it stands turns it back to portrait.
TEST_F(ScreenFixture, NativeSizeRequestsTurnTheScreen)
{
    ScreenManagerIPhone& screen = Screen();
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
    EXPECT_EQ(screen.GetWidth(), 320);
    EXPECT_EQ(screen.GetHeight(), 480);

    screen.RequestResolution(480, 320, true, 60);
    EXPECT_EQ(screen.GetWidth(), 320); // not before the frame ends
    screen.SetRequestedResolution();
    EXPECT_EQ(screen.GetScreenOrientation(), kLandscapeLeft);
    EXPECT_EQ(screen.GetWidth(), 480);
    EXPECT_EQ(screen.GetHeight(), 320);
    // One hook call gives both rectangles: the window has the turned size of 480 x 320, while the
    // surface keeps its 320 x 480.
    ASSERT_EQ(s_WindowRects.size(), 2u);
    EXPECT_EQ(s_WindowRects[0].width, 480.0f);
    EXPECT_EQ(s_WindowRects[0].height, 320.0f);
    EXPECT_EQ(s_WindowRects[1].width, 320.0f);
    EXPECT_EQ(s_WindowRects[1].height, 480.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 480);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height"), 320);
    // The default of 7 tells a stored 0 from a missing key. The stored mode is 0 even though the
    // request asked for full screen.
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", 7), 0);

    screen.RequestResolution(320, 480, false, 0);
    screen.SetRequestedResolution();
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
    EXPECT_EQ(screen.GetWidth(), 320);
}

TEST_F(ScreenFixture, OtherSizesOnlyUndoTheReversedOrientations)
{
    // A size that is not the surface's own changes only the reversed orientation of the same
    // shape. Wide 400x300 turns landscape right into landscape left, and tall 300x400 turns upside
    // down into portrait. Where shape and orientation differ, as with 400x300 in upside-down
    // portrait, nothing turns.
    const struct
    {
        int from;
        int width, height;
        int expected;
    } cases[] = {
        {kLandscapeRight, 400, 300, kLandscapeLeft},          {kPortrait, 400, 300, kPortrait},
        {kPortraitUpsideDown, 400, 300, kPortraitUpsideDown}, {kPortraitUpsideDown, 300, 400, kPortrait},
        {kLandscapeRight, 300, 400, kLandscapeRight},
    };
    for (const auto& c : cases)
    {
        // Set anew for each case, because the case before may have left the screen turned.
        Screen().SetScreenOrientation(c.from);
        ASSERT_EQ(Screen().GetScreenOrientation(), c.from);
        // Called directly, so no frame end is needed. It returns true for the cases that leave the
        // orientation alone as well.
        EXPECT_TRUE(Screen().SetResolutionImmediate(c.width, c.height, false, 0));
        EXPECT_EQ(Screen().GetScreenOrientation(), c.expected) << c.from << " " << c.width << "x" << c.height;
    }
}

TEST_F(ScreenFixture, OrientationChangesIgnoreCurrentAndInvalidValues)
{
    ScreenManagerIPhone& screen = Screen();
    screen.SetScreenOrientation(kPortrait);
    screen.SetScreenOrientation(5);
    screen.SetScreenOrientation(-1);
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
    // A missing key and an empty list show that none of the three calls was applied, not merely
    // that the orientation ended up the same.
    EXPECT_FALSE(PlayerPrefs::HasKey("Screenmanager Resolution Width"));
    EXPECT_TRUE(s_WindowRects.empty());

    screen.SetScreenOrientation(kLandscapeRight);
    EXPECT_EQ(screen.GetScreenOrientation(), kLandscapeRight);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 480);

    // The current resolution describes the unturned surface, so it stays 320 x 480 although the
    // stored width has just become 480.
    const Resolution current = screen.GetCurrentResolution();
    EXPECT_EQ(current.width, 320);
    EXPECT_EQ(current.height, 480);
    EXPECT_EQ(current.refreshRate, 60);

    screen.SetScreenDimensions(640, 960);
    EXPECT_EQ(screen.GetLongSide(), 960);
    // The long and short sides do not depend on the order of the arguments. The screen is still in
    // landscape right here, so its width is the long side, 960.
    screen.SetScreenDimensions(960, 640);
    EXPECT_EQ(screen.GetLongSide(), 960);
    EXPECT_EQ(screen.GetShortSide(), 640);
    EXPECT_EQ(screen.GetWidth(), 960);
}

// ---- quality settings ----------------------------------------------------------------------------

namespace
{
std::vector<int> s_Aniso, s_TextureLimit;
void RecordAniso(int mode)
{
    s_Aniso.push_back(mode);
}
void RecordTextureLimit(int limit)
{
    s_TextureLimit.push_back(limit);
}

// Builds on the screen fixture because a level change may ask for a new resolution, and the window
// rectangle recorder is what makes that visible.
class QualityFixture : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        s_Aniso.clear();
        s_TextureLimit.clear();
        {
            QualitySettingsHooks hooks = GetQualitySettingsHooks();
            hooks.setAnisoLimit = &RecordAniso;
            hooks.setMasterTextureLimit = &RecordTextureLimit;
            SetQualitySettingsHooks(hooks);
        }
        // The cast relies on the class ID given to Produce being that of QualitySettings. The
        // fixture destroys the object in TearDown.
        m_Quality = static_cast<QualitySettings*>(Object::Produce(ClassID(QualitySettings)));
        ASSERT_NE(m_Quality, nullptr);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Quality);
        // A default-made set of hooks replaces both recorders at once.
        SetQualitySettingsHooks(QualitySettingsHooks());
        ScreenFixture::TearDown();
    }
    // Whether the screen had a resolution request pending (applied here).
    bool ResolutionWasRequested()
    {
        // Earlier rectangles are dropped so that only a request pending now can fill the list. The
        // check uses the request up, so asking again without a new change gives false.
        s_WindowRects.clear();
        Screen().SetRequestedResolution();
        return !s_WindowRects.empty();
    }

    QualitySettings* m_Quality = nullptr;
};

// Stands in for a serializer. It records the order in which fields are visited and, when reading,
// can replace chosen integers.
class RecordingQualityTransfer
{
public:
    explicit RecordingQualityTransfer(bool reading) : m_Reading(reading) {}
    bool IsReading() const { return m_Reading; }
    void SetVersion(int version) { versions.push_back(version); }
    void Align() { names.push_back("<align>"); }
    // The name is recorded before a level is entered, so the name of a level precedes its fields
    // in the list. Types other than int and QualitySetting are recorded but their values are left
    // alone.
    template <class T> void Transfer(T& value, const char* name, int)
    {
        names.push_back(name);
        if constexpr (std::is_same_v<T, QualitySetting>)
            value.Transfer(*this);
        else if constexpr (std::is_same_v<T, int>)
        {
            // The count check must come first: indexing the map with an unknown name would insert
            // a 0 and overwrite the value with it.
            if (m_Reading && ints.count(name))
                value = ints[name];
        }
    }
    std::vector<std::string> names;
    std::vector<int> versions;
    std::map<std::string, int> ints;

private:
    bool m_Reading;
};
} // namespace

TEST_F(QualityFixture, StoredPreferenceSelectsTheLevelClamped)
{
    // Without a stored preference the level is Good. A stored one is limited to 0 through 5, so 9
    // gives 5 and -2 gives 0. The preference of the first case is not used.
    const struct
    {
        bool stored;
        int preference;
        int expected;
    } cases[] = {{false, 0, QualitySettings::kGood}, {true, 9, 5}, {true, -2, 0}, {true, 1, 1}};
    for (const auto& c : cases)
    {
        // Removes what the previous case stored, so that a case without a preference really has
        // none.
        PlayerPrefs::DeleteAll();
        if (c.stored)
            PlayerPrefs::SetInt("QueltGraphicsQuality", c.preference);
        m_Quality->Reset();
        m_Quality->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(m_Quality->GetCurrentIndex(), c.expected) << c.preference;
    }
    // Applying pushed the texture settings of the level (Fast: aniso 0, texture limit 0).
    EXPECT_EQ(s_Aniso.back(), 0);
    EXPECT_EQ(s_TextureLimit.back(), 0);
    // Asked once after all the loads, since a request made by one of them would still be pending
    // here.
    EXPECT_FALSE(ResolutionWasRequested());
}

TEST_F(QualityFixture, ChangingLevelStoresItAndRequestsTheScreenOnlyWhenNeeded)
{
    // The current level: nothing at all.
    m_Quality->SetCurrentIndex(QualitySettings::kGood, true);
    EXPECT_FALSE(PlayerPrefs::HasKey("QueltGraphicsQuality"));
    EXPECT_TRUE(s_Aniso.empty());

    // Good -> Beautiful: anti-aliasing 0 -> 2, so the display is recreated at the end of the frame.
    m_Quality->SetCurrentIndex(QualitySettings::kBeautiful, true);
    EXPECT_EQ(PlayerPrefs::GetInt("QueltGraphicsQuality"), 4);
    // The comparison with a one-element list also proves that the level was pushed exactly once.
    EXPECT_EQ(s_Aniso, std::vector<int>{2});
    EXPECT_TRUE(ResolutionWasRequested());

    // Fastest -> Fast: same anti-aliasing and sync.
    m_Quality->SetCurrentIndex(QualitySettings::kFastest, false);
    EXPECT_EQ(s_TextureLimit.back(), 1);
    EXPECT_FALSE(ResolutionWasRequested());
    m_Quality->SetCurrentIndex(QualitySettings::kFast, true);
    EXPECT_FALSE(ResolutionWasRequested());

    // Out of range: clamped.
    m_Quality->SetCurrentIndex(42, false);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
    // The clamped level is stored, not the 42 that was passed in.
    EXPECT_EQ(PlayerPrefs::GetInt("QueltGraphicsQuality"), 5);

    // An invalid previous level counts as a change rather than being read.
    m_Quality->ApplySettings(-1, true);
    EXPECT_TRUE(ResolutionWasRequested());
}

TEST_F(QualityFixture, SettersAndConsistencyClamp)
{
    // The count is rounded down to 1, 2 or 4: 3 becomes 2 and 7 becomes 4, while zero and negative
    // counts become 1.
    const struct
    {
        int cascades;
        int expected;
    } cascadeCases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {-5, 1}};
    for (const auto& c : cascadeCases)
    {
        m_Quality->SetShadowCascades(c.cascades);
        EXPECT_EQ(m_Quality->GetCurrent().shadowCascades, c.expected) << c.cascades;
    }
    m_Quality->SetShadowDistance(-3.0f);
    EXPECT_EQ(m_Quality->GetCurrent().shadowDistance, 0.0f);
    m_Quality->SetPixelLightCount(-4);
    EXPECT_EQ(m_Quality->GetCurrent().pixelLightCount, -4); // stored unchanged
    m_Quality->SetSoftVegetation(false);
    EXPECT_FALSE(m_Quality->GetCurrentRenderOptions());

    // GetLevel returns a reference, so these writes go round the setters and the bad values stay
    // in the object until it is saved and loaded below.
    QualitySetting& level = m_Quality->GetLevel(0);
    level.pixelLightCount = -1;
    level.shadows = 7;
    level.shadowResolution = -1;
    level.shadowCascades = 3;
    level.shadowDistance = -10.0f;
    level.blendWeights = 3;
    level.textureQuality = 9;
    level.anisotropicTextures = -1;
    level.antiAliasing = 99;
    // Loading repairs the stored levels.
    FileRoundTrip files;
    QualitySettings* loaded = files.Load(*m_Quality);
    ASSERT_NE(loaded, nullptr);
    const QualitySetting& repaired = loaded->GetLevel(0);
    // Values too low rise to the lowest allowed and values too high drop to the highest, such as
    // shadows from 7 to 2 and texture quality from 9 to 3. The negative pixel light count that the
    // setter accepts becomes 0 here.
    EXPECT_EQ(repaired.pixelLightCount, 0);
    EXPECT_EQ(repaired.shadows, 2);
    EXPECT_EQ(repaired.shadowResolution, 0);
    EXPECT_EQ(repaired.shadowCascades, 2);
    EXPECT_EQ(repaired.shadowDistance, 0.0f);
    EXPECT_EQ(repaired.blendWeights, 2);
    EXPECT_EQ(repaired.textureQuality, 3);
    EXPECT_EQ(repaired.anisotropicTextures, 0);
    // Anti-aliasing is the exception: loading leaves 99 as it is.
    EXPECT_EQ(repaired.antiAliasing, 99);
}

TEST_F(QualityFixture, ResetValuesMatchTheLevelTable)
{
    m_Quality->Reset();
    const QualitySetting& fastest = m_Quality->GetLevel(0);
    // This is the value the texture limit hook receives when the level changes to Fastest.
    EXPECT_EQ(fastest.textureQuality, 1);
    EXPECT_EQ(fastest.blendWeights, 1);
    const QualitySetting& good = m_Quality->GetLevel(3);
    EXPECT_EQ(good.pixelLightCount, 2);
    EXPECT_EQ(good.shadowDistance, 100.0f);
    EXPECT_TRUE(good.syncToVBL);
    EXPECT_FALSE(good.softParticles);
    const QualitySetting& fantastic = m_Quality->GetLevel(5);
    EXPECT_EQ(fantastic.shadowCascades, 4);
    EXPECT_EQ(fantastic.shadowDistance, 300.0f);
    EXPECT_EQ(fantastic.antiAliasing, 2);
    // Reset restores the selected level as well as the table.
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 3);
    EXPECT_EQ(m_Quality->GetDefaultMobileQuality(), 3);
}

TEST_F(QualityFixture, TransferOrderAndLoadedStartLevel)
{
    RecordingQualityTransfer writer(false);
    m_Quality->Transfer(writer);
    EXPECT_EQ(writer.versions, std::vector<int>{2});
    // Four level indices come first, and then the first level, which is visited under its own name
    // instead of a field name.
    const std::vector<std::string> head(writer.names.begin(), writer.names.begin() + 5);
    EXPECT_EQ(head, (std::vector<std::string>{"m_DefaultStandaloneQuality", "m_DefaultWebPlayerQuality",
                                              "m_DefaultMobileQuality", "m_EditorQuality", "Fastest"}));
    // Entries 5 to 17 are the 12 fields of the first level and the alignment that closes it.
    const std::vector<std::string> level(writer.names.begin() + 5, writer.names.begin() + 18);
    EXPECT_EQ(level, (std::vector<std::string>{"pixelLightCount", "shadows", "shadowResolution",
                                               "shadowCascades", "shadowDistance", "blendWeights",
                                               "textureQuality", "anisotropicTextures", "antiAliasing",
                                               "softParticles", "softVegetation", "syncToVBL", "<align>"}));
    EXPECT_EQ(writer.names.back(), "<align>");
    // Four indices and five levels of 14 entries come before the sixth level, so its name is at 4
    // + 70 = 74.
    EXPECT_EQ(writer.names[4 + 14 * 5], "Fantastic"); // each level: its name and 13 visits

    RecordingQualityTransfer reader(true);
    // The two defaults differ so that the result tells them apart: the loaded object starts at 1,
    // the mobile default, and not at the editor's 5.
    reader.ints["m_EditorQuality"] = 5;
    reader.ints["m_DefaultMobileQuality"] = 1;
    m_Quality->Transfer(reader);
    FileRoundTrip files;
    QualitySettings* loaded = files.Load(*m_Quality);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetCurrentIndex(), 1);

    // A stored preference wins over the mobile default, which is still 1 in the object being
    // loaded.
    PlayerPrefs::SetInt("QueltGraphicsQuality", 4);
    loaded = files.Load(*m_Quality);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetCurrentIndex(), 4);
}
