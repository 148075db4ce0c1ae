// plovex run as a process on small bundles built by the tests: a full start-up, 60 frames and a
// screenshot of the camera's background; and start-ups that must stop with status 1 and their lines.
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Support/TextSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace
{
// The five preloaded settings managers, the other stored managers, and level 0: one camera clearing
// to a solid colour.
std::string MainDataProject(const std::string& inputManagerSlot)
{
    return R"({ "files": [ { "file": "mainData", "objects": [
        { "class": "PlayerSettings", "key": "player" },
        )" +
           inputManagerSlot + R"(,
        { "class": "TagManager", "key": "tags" },
        { "class": "RenderManager", "key": "render" },
        { "class": "TimeManager", "key": "time" },
        { "class": "DelayedCallManager", "key": "delayed" },
        { "class": "BuildSettings", "key": "build" },
        { "class": "QualitySettings", "key": "quality" },
        { "class": "GameObject", "key": "camera",
          "fields": { "m_Name": "Main Camera", "m_IsActive": 1,
                      "m_Component": [ [4, { "ref": "cameraTransform" }], [20, { "ref": "cameraComponent" }] ] } },
        { "class": "Transform", "key": "cameraTransform", "fields": { "m_GameObject": { "ref": "camera" } } },
        { "class": "Camera", "key": "cameraComponent",
          "fields": { "m_GameObject": { "ref": "camera" }, "m_Enabled": 1, "m_ClearFlags": 2,
                      "m_BackGroundColor": { "r": 0.2, "g": 0.4, "b": 0.8, "a": 1 } } } ] } ] })";
}

const char* const kInputManager = R"({ "class": "InputManager", "key": "input" })";

} // namespace

TEST(Plovex, RunsSixtyFixedFramesAndWritesTheCameraBackground)
{
    const std::string bundle = BuildTestBundle("full", MainDataProject(kInputManager));
    ASSERT_FALSE(bundle.empty());
    const std::string screenshot = bundle + "/frame.png";
    const ProcessResult run = RunPlovex(
        {"--headless", "--frames", "60", "--fixed-dt", "--screenshot", screenshot, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "-> applicationDidFinishLaunching()")) << run.output;
    EXPECT_TRUE(Contains(run.output, "-> applicationWillTerminate()")) << run.output;

    Picture image;
    ASSERT_TRUE(ReadPicture(screenshot, image));
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 480);
    // The surface is RGB565: each channel within one step of its 5- or 6-bit value.
    const unsigned char expected[3] = {51, 102, 204};
    for (int pixel : {0, (image.height / 2) * image.width + image.width / 2, image.width * image.height - 1})
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(image.rgba[pixel * 4 + channel], expected[channel], 9)
                << "pixel " << pixel << " channel " << channel;
}

TEST(Plovex, RepairsLoadedSettingsBeforeTheyAreUsed)
{
    // Stored as written: a zero fixed time step and a time scale of 1e30 (either way the fixed-step
    // loop would never catch up) and a perspective camera with its near plane at 0 (it would not
    // render). Loading repairs all three. Beside them two damaged game objects: one lists its (disabled)
    // camera twice, which the teardown at exit destroyed twice, and one holds two transforms, the second
    // a child of the first, whose teardown came back to it without end (a stack overflow).
    std::string project = MainDataProject(kInputManager);
    const std::string damaged = R"(,
        { "class": "GameObject", "key": "twice", "fields": { "m_Name": "Twice", "m_IsActive": 1,
            "m_Component": [ [4, { "ref": "twiceTransform" }], [20, { "ref": "twiceCamera" }],
                             [20, { "ref": "twiceCamera" }] ] } },
        { "class": "Transform", "key": "twiceTransform", "fields": { "m_GameObject": { "ref": "twice" } } },
        { "class": "Camera", "key": "twiceCamera", "fields": { "m_GameObject": { "ref": "twice" }, "m_Enabled": 0 } },
        { "class": "GameObject", "key": "pair", "fields": { "m_Name": "Pair", "m_IsActive": 1,
            "m_Component": [ [4, { "ref": "first" }], [4, { "ref": "second" }] ] } },
        { "class": "Transform", "key": "first",
          "fields": { "m_GameObject": { "ref": "pair" }, "m_Children": [ { "ref": "second" } ] } },
        { "class": "Transform", "key": "second",
          "fields": { "m_GameObject": { "ref": "pair" }, "m_Father": { "ref": "first" } } })";
    project.insert(project.rfind("] } ] }"), damaged);
    const std::string time = R"({ "class": "TimeManager", "key": "time" })";
    project.replace(project.find(time), time.size(),
                    R"({ "class": "TimeManager", "key": "time",
                         "fields": { "Fixed Timestep": 0, "m_TimeScale": 1e30 } })");
    const std::string clear = R"("m_ClearFlags": 2,)";
    project.replace(project.find(clear), clear.size(), R"("m_ClearFlags": 2, "near clip plane": 0,)");
    const std::string bundle = BuildTestBundle("repaired", project);
    ASSERT_FALSE(bundle.empty());
    const std::string screenshot = bundle + "/frame.png";
    // Under a time limit: the fault this guards against is a player that never ends.
    const ProcessResult run = RunRuntimeHost("timeout", {"120", QUELT_PLOVEX, "--headless", "--frames", "3",
                                                         "--screenshot", screenshot, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "The stored time scale 1e+30 is out of range (0 up to 100). Using 1."))
        << run.output;
    EXPECT_TRUE(Contains(run.output,
                         "Component Camera is listed twice by its game object! Removing the second entry."))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "A game object can only have one Transform! Detaching the second one."))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "-> applicationWillTerminate()")) << run.output;
    Picture image;
    ASSERT_TRUE(ReadPicture(screenshot, image));
    const unsigned char expected[3] = {51, 102, 204};
    const int centre = (image.height / 2) * image.width + image.width / 2;
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(image.rgba[centre * 4 + channel], expected[channel], 9) << "channel " << channel;
}

// A level byte changed in a game object's Transform (its child count, now past the file's end): the
// Transform does not load. The game object gets a new one at the origin, with one line naming it and its
// file, and its renderer draws there; before, the renderer read a missing transform and the player
// ended with status 134.
TEST(Plovex, AGameObjectWhoseTransformDidNotLoadGetsANewOneAndItsRendererDraws)
{
    std::string project = MainDataProject(kInputManager);
    const std::string crate = R"(,
        { "class": "GameObject", "key": "crate", "fields": { "m_Name": "Crate", "m_IsActive": 1,
            "m_Component": [ [4, { "ref": "crateTransform" }], [33, { "ref": "crateFilter" }],
                             [23, { "ref": "crateRenderer" }] ] } },
        { "class": "Transform", "key": "crateTransform",
          "fields": { "m_GameObject": { "ref": "crate" }, "m_LocalPosition": [0, 0, 5], "m_LocalScale": [3.25, 3.25, 3.25],
                      "m_Children": [ { "ref": "lidTransform" } ] } },
        { "class": "MeshFilter", "key": "crateFilter", "fields": { "m_GameObject": { "ref": "crate" }, "m_Mesh": { "ref": "quad" } } },
        { "class": "MeshRenderer", "key": "crateRenderer",
          "fields": { "m_GameObject": { "ref": "crate" }, "m_Enabled": true, "m_Materials": [ { "ref": "red" } ] } },
        { "class": "GameObject", "key": "lid", "fields": { "m_Name": "Lid", "m_IsActive": 1,
            "m_Component": [ [4, { "ref": "lidTransform" }] ] } },
        { "class": "Transform", "key": "lidTransform",
          "fields": { "m_GameObject": { "ref": "lid" }, "m_Father": { "ref": "crateTransform" } } },
        { "class": "Mesh", "key": "quad",
          "fields": { "m_Name": "Quad", "vertices": [[-4, -4, 0], [-4, 4, 0], [4, 4, 0], [4, -4, 0]],
                      "triangles": [0, 1, 2, 0, 2, 3] } },
        { "class": "Shader", "key": "redShader",
          "fields": { "m_Name": "Probe/Red", "m_Script": "Shader \"Probe/Red\" { SubShader { Pass { Cull Off Color (1, 0, 0, 1) } } }" } },
        { "class": "Material", "key": "red", "fields": { "m_Name": "Red", "m_Shader": { "ref": "redShader" } } })";
    project.insert(project.rfind("] } ] }"), crate);
    // The camera looks along +z from 5 in front of the origin: the crate's new place.
    const std::string cameraTransform = R"("fields": { "m_GameObject": { "ref": "camera" } } })";
    project.replace(project.find(cameraTransform), cameraTransform.size(),
                    R"("fields": { "m_GameObject": { "ref": "camera" }, "m_LocalPosition": [0, 0, -5] } })");
    const std::string bundle = BuildTestBundle("lost-transform", project);
    ASSERT_FALSE(bundle.empty());

    // The scale's three floats, then the child count: 1 becomes more than the bytes left.
    const std::string path = bundle + "/Data/mainData";
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const char scaleAndCount[] = {0, 0, 0x50, 0x40, 0, 0, 0x50, 0x40, 0, 0, 0x50, 0x40, 1, 0, 0, 0};
    const auto at =
        std::search(bytes.begin(), bytes.end(), std::begin(scaleAndCount), std::end(scaleAndCount));
    ASSERT_NE(at, bytes.end());
    const size_t count = static_cast<size_t>(at - bytes.begin()) + 12;
    bytes[count] = 0x7F;
    bytes[count + 3] = 0x7F;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();

    const std::string screenshot = bundle + "/frame.png";
    const ProcessResult run = RunPlovex({"--headless", "--frames", "3", "--fixed-dt", "--size", "64x64",
                                         "--screenshot", screenshot, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string line = "Game object 'Crate' of file 'mainData': its Transform could not be loaded; it "
                             "gets a new one at the origin.";
    const size_t first = run.output.find(line);
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(line, first + 1), std::string::npos) << "one line:\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "Component Transform could not be loaded")) << run.output;
    Picture image;
    ASSERT_TRUE(ReadPicture(screenshot, image));
    const int centre = (image.height / 2) * image.width + image.width / 2;
    EXPECT_NEAR(image.rgba[centre * 4], 255, 9);
    EXPECT_NEAR(image.rgba[centre * 4 + 1], 0, 9);
}

// A damaged level: the crate lists a mesh renderer whose own game-object reference names the lid, which
// does not list it. Loading takes it off the crate's list and keeps it for the next load's asset
// collection; the lid went with the level's teardown and that collection read the destroyed lid (the
// ASan+UBSan player stopped there). The game's level menu reloads level 0 on a tap of "Main menu".
TEST(Plovex, AComponentItsGameObjectDoesNotListOutlivesThatGameObjectSafely)
{
    std::string project = MainDataProject(kInputManager);
    const std::string damaged = R"(,
        { "class": "MonoManager", "key": "scripts",
          "fields": { "m_Scripts": [ { "ref": "menuScript" } ],
                      "m_AssemblyNames": [ "QueltEngine.dll", "", "Assembly-CSharp.dll" ] } },
        { "class": "MonoScript", "key": "menuScript",
          "fields": { "m_Name": "LevelMenu", "m_ClassName": "LevelMenu", "m_Namespace": "",
                      "m_AssemblyName": "Assembly-CSharp.dll" } },
        { "class": "GameObject", "key": "menu", "fields": { "m_Name": "Menu", "m_IsActive": 1,
            "m_Component": [ [4, { "ref": "menuTransform" }], [114, { "ref": "menuBehaviour" }] ] } },
        { "class": "Transform", "key": "menuTransform", "fields": { "m_GameObject": { "ref": "menu" } } },
        { "class": "MonoBehaviour", "key": "menuBehaviour",
          "fields": { "m_GameObject": { "ref": "menu" }, "m_Enabled": true, "m_Script": { "ref": "menuScript" } } },
        { "class": "GameObject", "key": "crate", "fields": { "m_Name": "Crate", "m_IsActive": 1,
            "m_Component": [ [4, { "ref": "crateTransform" }], [23, { "ref": "crateRenderer" }] ] } },
        { "class": "Transform", "key": "crateTransform", "fields": { "m_GameObject": { "ref": "crate" } } },
        { "class": "MeshRenderer", "key": "crateRenderer", "fields": { "m_GameObject": { "ref": "lid" }, "m_Enabled": true } },
        { "class": "GameObject", "key": "lid", "fields": { "m_Name": "Lid", "m_IsActive": 1,
            "m_Component": [ [4, { "ref": "lidTransform" }] ] } },
        { "class": "Transform", "key": "lidTransform", "fields": { "m_GameObject": { "ref": "lid" } } })";
    project.insert(project.rfind("] } ] }"), damaged);
    DataBuildOptions options;
    options.managedFolder = std::string(QUELT_DATA_FOLDER) + "/Managed";
    const std::string bundle = BuildTestBundle("unlisted-component", project, std::string(), options);
    ASSERT_FALSE(bundle.empty());
    // The menu's "Main menu" button: 300 x 40 at (10, 320) of the 320 x 480 view.
    const std::string input = bundle + "/tap.txt";
    std::ofstream(input) << "frame 5\ntouch began 1 160 340\nframe 7\ntouch ended 1 160 340\n";
    const ProcessResult run =
        RunPlovex({"--headless", "--frames", "20", "--fixed-dt", "--input", input, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    // Once per load of the level: the tap did reload it.
    EXPECT_EQ(Occurrences(run.output, "Failed to load component (MeshRenderer)! Removing it!"), 2u)
        << run.output;
    EXPECT_TRUE(Contains(run.output, "-> applicationWillTerminate()")) << run.output;
}

TEST(Plovex, LoadsTexturesAndMeshesBuiltFromPicturesAndDescriptions)
{
    // Level 0's shared-asset file preloads a texture made from a picture, a compressed authored mesh and
    // a primitive; the player reads and awakes them (uploading them to the device) without a word.
    std::string project = MainDataProject(kInputManager);
    project.insert(project.rfind(']'), R"(, { "file": "sharedassets0.assets", "objects": [
        { "class": "PreloadData", "fields": { "m_Assets": [ { "ref": "picture" }, { "ref": "shape" }, { "ref": "cube" } ] } },
        { "class": "Texture2D", "key": "picture",
          "fields": { "m_Name": "Quadrants", "picture": { "file": "Textures/quadrants.png", "format": "RGB565" } } },
        { "class": "Mesh", "key": "shape",
          "fields": { "m_Name": "Shape", "m_MeshCompression": 1, "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
                      "uv": [[0, 0], [1, 0], [0, 1]], "triangles": [0, 1, 2] } },
        { "class": "Mesh", "key": "cube", "fields": { "m_Name": "Cube", "primitive": "Cube" } } ] })");
    const std::string bundle = BuildTestBundle("assets", project, QUELT_ASSETS_FOLDER);
    ASSERT_FALSE(bundle.empty());
    const ProcessResult run = RunPlovex({"--headless", "--frames", "3", "--fixed-dt", "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(Contains(run.output, "Filename:")) << "nothing logged:\n" << run.output;
}

TEST(Plovex, DeliversARecordedTouchSequenceAndHonoursTheViewSize)
{
    const std::string bundle = BuildTestBundle("touches", MainDataProject(kInputManager));
    ASSERT_FALSE(bundle.empty());
    const std::string input = bundle + "/touches.txt";
    std::ofstream(input) << "# one finger across the screen\nframe 2\ntouch began 7 10 20\naccel 0 0 -1\n"
                            "frame 3\ntouch moved 7 30 40\nframe 5\ntouch ended 7 30 40\n";
    const std::string screenshot = bundle + "/small.png";
    const ProcessResult run = RunPlovex({"--headless", "--frames", "6", "--fixed-dt", "--input", input,
                                         "--size", "64x96", "--screenshot", screenshot, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    Picture image;
    ASSERT_TRUE(ReadPicture(screenshot, image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 96);
}

TEST(Plovex, StartsOnAMainDataThatDescribesOnlyItsLevel)
{
    // The builder gives mainData the managers the player reads first, with their defaults.
    const std::string project = R"({ "files": [ { "file": "mainData", "objects": [
        { "class": "GameObject", "key": "camera",
          "fields": { "m_Name": "Main Camera", "m_IsActive": 1,
                      "m_Component": [ [4, { "ref": "cameraTransform" }], [20, { "ref": "cameraComponent" }] ] } },
        { "class": "Transform", "key": "cameraTransform", "fields": { "m_GameObject": { "ref": "camera" } } },
        { "class": "Camera", "key": "cameraComponent",
          "fields": { "m_GameObject": { "ref": "camera" }, "m_Enabled": 1, "m_ClearFlags": 2,
                      "m_BackGroundColor": { "r": 0.2, "g": 0.4, "b": 0.8, "a": 1 } } } ] } ] })";
    const std::string bundle = BuildTestBundle("only-level", project);
    ASSERT_FALSE(bundle.empty());
    const std::string screenshot = bundle + "/frame.png";
    const ProcessResult run = RunPlovex(
        {"--headless", "--frames", "3", "--fixed-dt", "--screenshot", screenshot, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    Picture image;
    ASSERT_TRUE(ReadPicture(screenshot, image));
    const int centre = (image.height / 2) * image.width + image.width / 2;
    EXPECT_NEAR(image.rgba[centre * 4 + 2], 204, 9) << run.output;
}

// A bad record, a bad record of 10 MB (echoed only up to its first 200 characters, here two-byte
// ones), and a folder (which opens like a file and reads as an empty recording).
TEST(Plovex, RefusesABadInputFileBeforeStarting)
{
    const std::filesystem::path scratch(QUELT_TEST_SCRATCH);
    std::filesystem::create_directories(scratch / "input-folder");
    std::ofstream(scratch / "bad-input.txt") << "frame 3\nframe 2\n";
    const std::string accent = "\xc3\xa9";
    std::string longLine = "touch ";
    while (longLine.size() < 10 * 1024 * 1024)
        longLine += accent;
    std::ofstream(scratch / "long-input.txt") << longLine << "\n";
    std::string echo = "long-input.txt:1: not a record: touch ";
    for (int i = 0; i < 194; ++i)
        echo += accent;
    echo += "... (" + std::to_string(longLine.size()) + " bytes)\n";
    const struct
    {
        std::filesystem::path input;
        std::string message;
    } cases[] = {
        {scratch / "bad-input.txt", "bad-input.txt:2: not a record: frame 2\n"},
        {scratch / "long-input.txt", echo},
        {scratch / "input-folder", "input-folder is a folder"},
    };
    for (const auto& c : cases)
    {
        const ProcessResult run =
            RunPlovex({"--headless", "--input", c.input.string(), "--bundle", "/nonexistent"});
        EXPECT_EQ(run.status, 2) << run.output.substr(0, 2000);
        EXPECT_TRUE(Contains(run.output, c.message)) << run.output.substr(0, 2000);
        EXPECT_LT(run.output.size(), 2000u) << c.input;
        EXPECT_FALSE(Contains(run.output, "applicationDidFinishLaunching")) << run.output.substr(0, 2000);
    }
    std::filesystem::remove(scratch / "long-input.txt");
}

// Start-ups that cannot go on: each stops with status 1 after its specific line and the step's line.
struct FailingStartup
{
    const char* name;
    std::string project; // empty: mainData is written as plain bytes instead
    const char* specificLine;
    const char* stepLine;
    bool addMissingManagers = true; // the builder's default
};

class PlovexFailingStartup : public ::testing::TestWithParam<FailingStartup>
{
};

TEST_P(PlovexFailingStartup, StopsWithStatusOneAndItsLines)
{
    const FailingStartup& param = GetParam();
    std::string bundle;
    if (!param.project.empty())
    {
        DataBuildOptions options;
        options.addMissingPreloadedManagers = param.addMissingManagers;
        bundle = BuildTestBundle(param.name, param.project, std::string(), options);
    }
    else
    {
        bundle = BuildTestBundle(param.name, MainDataProject(kInputManager));
        std::ofstream(bundle + "/Data/mainData", std::ios::binary | std::ios::trunc)
            << "not a serialized file";
    }
    ASSERT_FALSE(bundle.empty());
    const ProcessResult run = RunPlovex({"--headless", "--frames", "2", "--fixed-dt", "--bundle", bundle});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, param.specificLine)) << run.output;
    EXPECT_TRUE(Contains(run.output, param.stepLine)) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlovexFailingStartup,
    ::testing::Values(
        FailingStartup{"NoInputManager",
                       MainDataProject(R"({ "class": "NotificationManager", "key": "notes" })"),
                       "PlayerInitEngineNoGraphics settings: Could not preload global game manager #1",
                       "   engine intialization failed", false},
        FailingStartup{"CorruptMainData", std::string(),
                       "PlayerInitEngineNoGraphics settings: Could not preload global game manager #0",
                       "   engine intialization failed"}),
    [](const ::testing::TestParamInfo<FailingStartup>& info) { return std::string(info.param.name); });

namespace
{
// The player process whose environment holds `setting` (NAME=VALUE), or 0.
pid_t PlayerWithSetting(const std::string& setting)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        std::string command;
        std::getline(std::ifstream(entry.path() / "comm"), command);
        if (command != "plovex")
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        for (std::string item; std::getline(environ, item, '\0');)
            if (item == setting)
                return pid_t(std::stoi(name));
    }
    return 0;
}
} // namespace

// A crash in native code ends the player: the runtime prints the native stack and does not fork a
// debugger from its signal handler (after a crash inside malloc that fork never returned) nor leave
// report files in the working folder.
TEST(Plovex, ACrashInNativeCodeEndsThePlayerWithoutReportFiles)
{
    const std::string bundle = BuildTestBundle("crash", MainDataProject(kInputManager));
    ASSERT_FALSE(bundle.empty());
    const auto reportFiles = []
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
            count += entry.path().filename().string().rfind("mono_crash", 0) == 0;
        return count;
    };
    const int reportsBefore = reportFiles();
    const std::string marker = "QUELT_CRASH_TEST=" + std::to_string(getpid());
    bool signalled = false;
    // The time-out ends a player that hangs instead, and the test fails.
    const ProcessResult run = RunRuntimeHost("timeout",
                                             {"120", QUELT_PLOVEX, "--headless", "--frames", "20000",
                                              "--fixed-dt", "--report-draws", "--bundle", bundle},
                                             {marker},
                                             [&](const std::string& line)
                                             {
                                                 if (signalled || !Contains(line, "plovex: frame 3 "))
                                                     return;
                                                 const pid_t player = PlayerWithSetting(marker);
                                                 signalled = player != 0 && kill(player, SIGSEGV) == 0;
                                             });
    ASSERT_TRUE(signalled) << run.output;
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_FALSE(Contains(run.output, "plovex: frame 20000 ")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Got a SIGSEGV while executing native code")) << run.output;
    EXPECT_FALSE(Contains(run.output, "Telemetry Dumper")) << run.output;
    EXPECT_EQ(reportFiles(), reportsBefore);
}

// Preferences outlive the process: a key stored by one process is still there for a later process
// after plovex has started, loaded the store, quit through its own path (which syncs) and exited.
TEST(Plovex, PreferencesSurviveARestartThroughThePlayer)
{
    const std::string bundle = BuildTestBundle("prefs", MainDataProject(kInputManager));
    ASSERT_FALSE(bundle.empty());
    const std::filesystem::path dataHome = std::filesystem::path(QUELT_TEST_SCRATCH) / "prefs-data-home";
    std::filesystem::remove_all(dataHome);
    std::filesystem::create_directories(dataHome);
    const std::vector<std::string> environment{"XDG_DATA_HOME=" + dataHome.string()};

    const ProcessResult set = RunProgram(QUELT_PREFS_PROBE, {"set", "best score", "42"}, environment);
    ASSERT_EQ(set.status, 0) << set.output;
    ASSERT_TRUE(std::filesystem::exists(dataHome / "quelt" / "playerprefs.txt"));

    const ProcessResult run =
        RunPlovex({"--headless", "--frames", "3", "--fixed-dt", "--bundle", bundle}, environment);
    ASSERT_EQ(run.status, 0) << run.output;

    const ProcessResult get = RunProgram(QUELT_PREFS_PROBE, {"get", "best score"}, environment);
    EXPECT_EQ(get.status, 0) << get.output;
    EXPECT_EQ(get.output, "42\n");
    const ProcessResult absent = RunProgram(QUELT_PREFS_PROBE, {"get", "never set"}, environment);
    EXPECT_EQ(absent.output, "<absent>\n");
}
