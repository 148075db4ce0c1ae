// The game played from outside: the play copy of the game's project (its scene 0 the main menu, a probe
// in every scene that logs scene loads, the menu screen's state and the craft) replayed headless with
// --fixed-dt from the composed inputs menu-*.txt (compose_flows.py: menu taps at the buttons' places in
// a 960x640 view, the levels' searched flights shifted to the frame their level loads). The checks read
// the probe's log, the preferences left in the run's own XDG_DATA_HOME and screenshots compared,
// downscaled four times, with the small pictures of reference/.
#include "tests/ScriptedPlayer/PlovexRun.h"

#include "tests/Game/ReferencePictures.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// ---- replays ----

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A composed input: its length ("# frames N") and the preferences it starts from ("# prefs ...").
struct Replay
{
    fs::path path;
    int frames = 0;
    std::vector<std::string> prefs;
};

Replay ReadReplay(const std::string& name)
{
    Replay replay;
    replay.path = fs::path(QUELT_GAME_TESTS_FOLDER) / name;
    std::istringstream lines(ReadText(replay.path));
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind("# frames ", 0) == 0)
            replay.frames = std::atoi(line.c_str() + 9);
        else if (line.rfind("# prefs ", 0) == 0)
            replay.prefs.push_back(line.substr(8));
    }
    return replay;
}

// One menu screen state: "screen F S Class field=value ...".
struct ScreenState
{
    int frame = 0, scene = 0;
    std::string screen;
    std::map<std::string, std::string> fields;
    std::string Get(const std::string& name) const
    {
        const auto found = fields.find(name);
        return found == fields.end() ? "(none)" : found->second;
    }
};

// One frame of the craft: "craft F S word value word value ...".
struct CraftState
{
    int frame = 0, scene = 0;
    std::map<std::string, std::string> words;
    std::string Get(const std::string& name) const
    {
        const auto found = words.find(name);
        return found == words.end() ? "(none)" : found->second;
    }
    float Number(const std::string& name) const { return std::strtof(Get(name).c_str(), nullptr); }
    // "pos" and "vel" hold two numbers: X,Y.
    float Second(const std::string& name) const
    {
        const std::string pair = Get(name);
        const size_t comma = pair.find(',');
        return comma == std::string::npos ? NAN : std::strtof(pair.c_str() + comma + 1, nullptr);
    }
};

struct PlayLog
{
    std::vector<std::pair<int, int>> loads; // (frame, scene)
    std::vector<ScreenState> screens;
    std::vector<CraftState> craft;

    std::vector<int> Scenes() const
    {
        std::vector<int> scenes;
        for (const auto& load : loads)
            scenes.push_back(load.second);
        return scenes;
    }
    int LoadFrame(int scene, int after = 0) const
    {
        for (const auto& [frame, s] : loads)
            if (s == scene && frame > after)
                return frame;
        return -1;
    }
    // The states of one screen class, in order.
    std::vector<ScreenState> Of(const std::string& screen) const
    {
        std::vector<ScreenState> found;
        for (const ScreenState& s : screens)
            if (s.screen == screen)
                found.push_back(s);
        return found;
    }
    std::vector<CraftState> CraftIn(int scene, int from = 0, int to = 1 << 30) const
    {
        std::vector<CraftState> found;
        for (const CraftState& c : craft)
            if (c.scene == scene && c.frame >= from && c.frame <= to)
                found.push_back(c);
        return found;
    }
};

PlayLog ParseLog(const std::string& output)
{
    PlayLog log;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream in(line);
        std::string kind, word;
        in >> kind;
        if (kind == "probe")
        {
            int scene = 0, frame = 0;
            in >> word >> scene >> word >> frame;
            if (in)
                log.loads.emplace_back(frame, scene);
        }
        else if (kind == "screen")
        {
            ScreenState s;
            in >> s.frame >> s.scene >> s.screen;
            // field=value, where a quoted value may hold spaces
            std::string rest;
            std::getline(in, rest);
            size_t at = 0;
            while ((at = rest.find_first_not_of(' ', at)) != std::string::npos)
            {
                const size_t equals = rest.find('=', at);
                if (equals == std::string::npos)
                    break;
                const std::string name = rest.substr(at, equals - at);
                size_t end;
                if (equals + 1 < rest.size() && rest[equals + 1] == '"')
                {
                    end = rest.find('"', equals + 2);
                    s.fields[name] = rest.substr(equals + 2, end - equals - 2);
                    end = end == std::string::npos ? rest.size() : end + 1;
                }
                else
                {
                    end = std::min(rest.find(' ', equals), rest.size());
                    s.fields[name] = rest.substr(equals + 1, end - equals - 1);
                }
                at = end;
            }
            log.screens.push_back(s);
        }
        else if (kind == "craft")
        {
            CraftState c;
            in >> c.frame >> c.scene;
            std::string name, value;
            while (in >> name >> value)
                c.words[name] = value;
            log.craft.push_back(c);
        }
    }
    return log;
}

// The preferences file as key -> value text (kind left out).
std::map<std::string, std::string> ReadPrefs(const fs::path& dataHome)
{
    std::map<std::string, std::string> prefs;
    std::istringstream lines(ReadText(dataHome / "quelt" / "playerprefs.txt"));
    std::string line, kind, key, value;
    std::getline(lines, line); // header
    while (std::getline(lines, line))
    {
        std::istringstream in(line);
        if (in >> kind >> key >> value)
            prefs[key] = value;
    }
    return prefs;
}

// A data home of the test's own; the replay's starting preferences are written into it when it has any.
class DataHome
{
public:
    explicit DataHome(const std::string& name)
        : m_Path(fs::path(QUELT_TEST_SCRATCH) / ("play-" + name + "-" + std::to_string(getpid())))
    {
        fs::remove_all(m_Path);
        fs::create_directories(m_Path / "quelt");
    }
    ~DataHome() { fs::remove_all(m_Path); }
    const fs::path& Path() const { return m_Path; }
    void Seed(const std::vector<std::string>& prefs) const
    {
        std::vector<std::string> sorted = prefs;
        std::sort(sorted.begin(), sorted.end(),
                  [](const std::string& a, const std::string& b)
                  { return a.substr(a.find(' ') + 1) < b.substr(b.find(' ') + 1); });
        std::ofstream out(m_Path / "quelt" / "playerprefs.txt");
        out << "QueltPlayerPrefs 1\n";
        for (const std::string& line : sorted)
            out << line << "\n";
    }

private:
    fs::path m_Path;
};

struct Played
{
    int status = -1;
    std::string output;
    PlayLog log;
};

// Plays a composed input in the data home (seeding it first when the input names preferences); with
// `screenshot`, the last frame is written there; `frames` above 0 ends the run there instead.
Played Play(const std::string& name, const DataHome& home, const std::string& screenshot = std::string(),
            int frames = 0, const std::vector<std::string>& environment = {})
{
    const Replay replay = ReadReplay(name);
    Played played;
    if (replay.frames <= 0)
    {
        ADD_FAILURE() << name << " holds no \"# frames\" line";
        return played;
    }
    if (!replay.prefs.empty())
        home.Seed(replay.prefs);
    std::vector<std::string> options = {"--size", "960x640", "--draw-last-frame-only", "--input",
                                        replay.path.string()};
    if (!screenshot.empty())
        options.insert(options.end(), {"--screenshot", screenshot});
    std::vector<std::string> settings = {"XDG_DATA_HOME=" + home.Path().string()};
    settings.insert(settings.end(), environment.begin(), environment.end());
    const ProcessResult run =
        RunPlovex(QUELT_GAME_PLAY_BUNDLE, frames > 0 ? frames : replay.frames, options, settings);
    played.status = run.status;
    played.output = run.output;
    played.log = ParseLog(run.output);
    return played;
}

std::string Joined(const std::vector<int>& numbers)
{
    std::string text;
    for (int n : numbers)
        text += (text.empty() ? "" : " ") + std::to_string(n);
    return text;
}
} // namespace

// Level 1 reached from the first launch's main menu; the pause button and three fingers both pause (the
// craft stands still, the time scale is 0, the pause page shows), resume resumes; quit asks first and
// "no" resumes the level ("yes" is played by the deaths' flow). The run ends in flight: the display.
// The pause page and the display in flight match their reference pictures.
TEST(GamePlayThrough, ThePauseButtonAndThreeFingersPauseAndQuitAsksFirst)
{
    const DataHome home("pause");
    const fs::path screenshot = fs::path(QUELT_TEST_SCRATCH) / "play-hud.png";
    const Played run = Play("menu-pause.txt", home, screenshot.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    ASSERT_EQ(Joined(run.log.Scenes()), "0 9 5 10") << run.output;
    const int level = run.log.LoadFrame(10);

    // The pause changes in order: (paused, page) runs of frames.
    std::vector<std::pair<std::string, int>> changes; // "paused/page", first frame
    for (const CraftState& c : run.log.CraftIn(10, level))
    {
        const std::string state = c.Get("paused") + "/" + c.Get("page");
        if (changes.empty() || changes.back().first != state)
            changes.emplace_back(state, c.frame);
    }
    std::vector<std::string> states;
    for (const auto& change : changes)
        states.push_back(change.first);
    // pause button, resume, three fingers, quit, no
    EXPECT_EQ(states,
              (std::vector<std::string>{"False/0", "True/0", "False/0", "True/0", "True/1", "False/0"}));
    ASSERT_EQ(changes.size(), 6u);

    // While paused the craft stands where it was, whatever its speed, and the clock stops.
    for (const auto& [from, to] : {std::pair<size_t, size_t>{1, 2}, {3, 5}})
    {
        const std::vector<CraftState> paused =
            run.log.CraftIn(10, changes[from].second, changes[to].second - 1);
        ASSERT_GT(paused.size(), 10u);
        for (const CraftState& c : paused)
        {
            EXPECT_EQ(c.Get("pos"), paused.front().Get("pos")) << c.frame;
            EXPECT_EQ(c.Get("timer"), paused.front().Get("timer")) << c.frame;
            EXPECT_EQ(c.Get("scale"), "0") << c.frame;
        }
    }
    // The first pause caught the craft climbing; after each resume it moves on.
    const std::vector<CraftState> firstPause = run.log.CraftIn(10, changes[1].second, changes[1].second);
    ASSERT_EQ(firstPause.size(), 1u);
    EXPECT_GT(firstPause[0].Second("vel"), 1.0f);
    for (size_t i : {2u, 5u})
    {
        const std::vector<CraftState> resumed =
            run.log.CraftIn(10, changes[i].second + 3, changes[i].second + 3);
        ASSERT_EQ(resumed.size(), 1u);
        EXPECT_NE(resumed[0].Get("pos"), run.log.CraftIn(10, changes[i].second - 1)[0].Get("pos"));
        EXPECT_EQ(resumed[0].Get("scale"), "1");
    }
    // In flight at the end: the stars, the pause button, the fuel gauge below full and the thrust zone.
    EXPECT_LT(run.log.craft.back().Number("fuel"), 300.0f);
    ExpectMatchesReference(screenshot, "hud-flight");
    // The pause page, its buttons drawn as the menus' are: the same flow again, ending two frames into
    // its first pause.
    const DataHome again("pause-page");
    const fs::path pausePage = fs::path(QUELT_TEST_SCRATCH) / "play-pause-page.png";
    const Played paused = Play("menu-pause.txt", again, pausePage.string(), changes[1].second + 2);
    ASSERT_EQ(paused.status, 0) << paused.output;
    ExpectMatchesReference(pausePage, "pause-page");
}

namespace
{
// A rectangle of a 960x640 screenshot.
struct Area
{
    const char* name;
    int x, y, width, height;
};

Picture Cropped(const Picture& picture, const Area& area)
{
    Picture part;
    part.width = area.width;
    part.height = area.height;
    for (int y = area.y; y < area.y + area.height; ++y)
    {
        const unsigned char* row = &picture.rgba[4 * (static_cast<size_t>(y) * picture.width + area.x)];
        part.rgba.insert(part.rgba.end(), row, row + 4 * area.width);
    }
    return part;
}

// A level reached through the menus, and the same flight started directly in the game's test copy.
struct ThroughTheMenus
{
    int level;
    const char* replay;  // menu-*.txt: the main menu's continue, the selection's play, the flight
    const char* flight;  // the flight as the test copy plays it
    int directFrames;    // the test copy's run: its last frame shows the text
    const char* text;    // the text message the last frame shows
    const char* picture; // the reference picture of the menus' last frame
};

class LevelDisplayThroughTheMenus : public ::testing::TestWithParam<ThroughTheMenus>
{
};
} // namespace

// A level started from the level selection draws its display in the level's own display skin, as the
// same level started directly does: the pause button without a box, the refused landing's text and the
// achievement's message on the display's amber plate. The menus' generator is started afresh in each
// menu scene (no menu draws from it), so the level's clouds fall where the test copy's do and the two
// last frames show the same scene; the pause button's and the text strip's areas (the race clock above
// the strip left out: its hundredths round differently after the menus' longer run) hold the same
// pixels in both.
TEST_P(LevelDisplayThroughTheMenus, DrawsTheDisplayOfTheSameLevelStartedDirectly)
{
    const ThroughTheMenus& c = GetParam();
    const int scene = c.level + 9;
    const std::vector<std::string> seeded = {"QUELT_TEST_SEED_MENUS=1"};
    // Where the replay's level loads: the flight starts there, as it starts in the test copy's frame 2.
    const DataHome probe(std::string("display-load-") + std::to_string(c.level));
    const Played early = Play(c.replay, probe, std::string(), 80, seeded);
    ASSERT_EQ(early.status, 0) << early.output;
    const int load = early.log.LoadFrame(scene);
    ASSERT_GT(load, 0) << early.output;
    constexpr int kTestCopyLevelFrame = 2;

    const fs::path menus =
        fs::path(QUELT_TEST_SCRATCH) / ("display-menus-" + std::to_string(getpid()) + ".png");
    const DataHome home(std::string("display-") + std::to_string(c.level));
    const Played run =
        Play(c.replay, home, menus.string(), c.directFrames + load - kTestCopyLevelFrame, seeded);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    ASSERT_EQ(Joined(run.log.Scenes()), "0 5 " + std::to_string(scene)) << run.output;
    ASSERT_FALSE(run.log.craft.empty());
    EXPECT_EQ(run.log.craft.back().Get("message"), "-1") << "a text message is up";

    const fs::path direct =
        fs::path(QUELT_TEST_SCRATCH) / ("display-direct-" + std::to_string(getpid()) + ".png");
    const fs::path directHome = fs::path(QUELT_TEST_SCRATCH) / ("display-direct-" + std::to_string(getpid()));
    fs::remove_all(directHome);
    fs::create_directories(directHome);
    const ProcessResult started =
        RunPlovex(QUELT_GAME_COPY_BUNDLE, c.directFrames,
                  {"--size", "960x640", "--draw-last-frame-only", "--input",
                   std::string(QUELT_GAME_INPUTS) + "/" + c.flight, "--screenshot", direct.string()},
                  {"XDG_DATA_HOME=" + directHome.string(), "QUELT_TEST_LEVEL=" + std::to_string(c.level)});
    fs::remove_all(directHome);
    ASSERT_EQ(started.status, 0) << started.output;
    std::string shown = c.text;
    std::replace(shown.begin(), shown.end(), ' ', '_');
    const std::string last = "flight " + std::to_string(c.directFrames) + " ";
    const size_t at = started.output.find(last);
    ASSERT_NE(at, std::string::npos) << started.output;
    EXPECT_NE(started.output.substr(at, started.output.find('\n', at) - at).find(" text " + shown),
              std::string::npos)
        << started.output;

    Picture throughMenus, startedDirectly;
    ASSERT_TRUE(ReadPicture(menus.string(), throughMenus));
    ASSERT_TRUE(ReadPicture(direct.string(), startedDirectly));
    ASSERT_EQ(throughMenus.width, 960);
    ASSERT_EQ(startedDirectly.width, 960);
    const Area areas[] = {{"the pause button", 430, 0, 130, 125}, {"the text strip", 290, 574, 380, 66}};
    for (const Area& area : areas)
    {
        const PictureDifference difference =
            ComparePictures(Cropped(throughMenus, area), Cropped(startedDirectly, area), kPictureTolerance);
        EXPECT_TRUE(difference.sameSize);
        EXPECT_EQ(difference.differing, 0u)
            << area.name << ": " << difference.differing << " values off, largest " << difference.largest
            << "; through the menus " << menus << ", started directly " << direct;
    }
    ExpectMatchesReference(menus, c.picture);
    fs::remove(menus);
    fs::remove(direct);
}

INSTANTIATE_TEST_SUITE_P(GamePlayThrough, LevelDisplayThroughTheMenus,
                         ::testing::Values(ThroughTheMenus{4, "menu-race-refused.txt", "level4-skip-gate.txt",
                                                           338, "Fly through every gate, then land",
                                                           "menus-race-refused"},
                                           ThroughTheMenus{6, "menu-award.txt", "level6-award-crash.txt", 125,
                                                           "Achievement: Daredevil", "menus-award"}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

namespace
{
// The right end of the picture buttons (their orange body) in row y of a screenshot; -1 without one.
int ButtonRowRightEnd(const Picture& picture, int y)
{
    int end = -1;
    for (int x = 0; x < picture.width; ++x)
    {
        const unsigned char* p = &picture.rgba[4 * (static_cast<size_t>(y) * picture.width + x)];
        if (p[0] > 200 && p[1] > 90 && p[1] < 210 && p[2] < 100)
            end = x;
    }
    return end;
}
} // namespace

// The loading page of level 1 on the first launch (frame 40: the selection's play was pressed, the
// level not loaded yet), its goal line on the hills above the ridge's glowing rim; and the level
// selection of a saved game with level 21's three medals, whose captions leave the play button whole
// inside the screen (it was pushed off the right edge).
TEST(GamePlayThrough, TheLoadingPageAndASelectionWithMedalsKeepTheirLettersAndButtonsClear)
{
    const DataHome home("loading");
    const fs::path loading = fs::path(QUELT_TEST_SCRATCH) / "play-loading.png";
    const Played first = Play("menu-first-launch.txt", home, loading.string(), 40);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(Joined(first.log.Scenes()), "0 9 5") << first.output;
    ASSERT_FALSE(first.log.Of("SelectLevel").empty());
    EXPECT_EQ(first.log.Of("SelectLevel").back().Get("chosenLevel"), "1");
    ExpectMatchesReference(loading, "loading-page");

    const DataHome saved("selection-medals");
    const fs::path selection = fs::path(QUELT_TEST_SCRATCH) / "play-selection-medals.png";
    const Played run = Play("menu-selection-medals.txt", saved, selection.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    ASSERT_EQ(Joined(run.log.Scenes()), "0 5") << run.output;
    ASSERT_FALSE(run.log.Of("SelectLevel").empty());
    EXPECT_EQ(run.log.Of("SelectLevel").back().Get("selectedLevel"), "21");
    Picture shown;
    ASSERT_TRUE(ReadPicture(selection.string(), shown));
    // The bottom row's play button ends a few pixels short of the right edge.
    const int end = ButtonRowRightEnd(shown, 580);
    EXPECT_GT(end, 880);
    EXPECT_LT(end, shown.width - 3);
    ExpectMatchesReference(selection, "select-medals");
}

// The level selection from the main menu's continue with every group open, stepped with next from
// level 4 to 20. Each race there shares its preview with the bomb, landing or rescue levels of its
// group, and the picture shows what all of them hold (rock, the launch platform, the pad, stars, the
// craft): no race gate's red and white poles, no bomb target's red, no sea. Level 4's ("Gate Run",
// the picture of levels 1 to 4) matches its reference picture.
TEST(GamePlayThrough, TheSelectionsSharedPreviewsShowOnlyWhatAllTheirLevelsHold)
{
    const DataHome home("selection-previews");
    const Played stepped = Play("menu-selection-previews.txt", home);
    ASSERT_EQ(stepped.status, 0) << stepped.output;
    EXPECT_EQ(stepped.output.find("Exception"), std::string::npos) << stepped.output;
    std::map<std::string, int> shownFrom; // level -> the first frame the selection shows it
    for (const ScreenState& s : stepped.log.Of("SelectLevel"))
        shownFrom.emplace(s.Get("selectedLevel"), s.frame);
    for (int level : {4, 8, 12, 16, 20})
    {
        SCOPED_TRACE("level " + std::to_string(level) + "'s preview");
        ASSERT_TRUE(shownFrom.count(std::to_string(level))) << stepped.output;
        const DataHome shot("selection-preview-" + std::to_string(level));
        const fs::path selection =
            fs::path(QUELT_TEST_SCRATCH) / ("play-selection-preview-" + std::to_string(level) + ".png");
        const Played run = Play("menu-selection-previews.txt", shot, selection.string(),
                                shownFrom[std::to_string(level)] + 2);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.log.Of("SelectLevel").back().Get("selectedLevel"), std::to_string(level));
        Picture shown;
        ASSERT_TRUE(ReadPicture(selection.string(), shown));
        // Inside the preview in the middle of the screen: the gates' and the targets' red (the craft's
        // orange flame has far more green), the sea's blue (the sky has more red at that blue).
        size_t red = 0, sea = 0;
        for (int y = 150; y < 395; y++)
            for (int x = 305; x < 655; x++)
            {
                const unsigned char* p = &shown.rgba[(size_t(y) * shown.width + x) * 4];
                red += p[0] > 150 && p[1] < 0.35f * p[0] && p[2] < 0.35f * p[0];
                sea += p[0] < 45 && p[1] > 65 && p[2] > 135;
            }
        EXPECT_EQ(red, 0u) << "gates or targets in the preview";
        EXPECT_EQ(sea, 0u) << "the sea in the preview";
        if (level == 4)
            ExpectMatchesReference(selection, "select-gate-run");
        fs::remove(selection);
    }
}

// From a saved game: the settings page switches sound off and on and the sensitivity to low and high,
// each stored at once; the reset question's "yes" erases every saved value (sound reads off), the
// page stores its default sensitivity again, and the main menu turns sound back on.
TEST(GamePlayThrough, SettingsSwitchSoundAndSensitivityAndTheResetErasesTheSavedGame)
{
    const DataHome home("settings");
    const fs::path screenshot = fs::path(QUELT_TEST_SCRATCH) / "play-main-menu.png";
    const Played run = Play("menu-settings.txt", home, screenshot.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    ASSERT_EQ(Joined(run.log.Scenes()), "0 3 0") << run.output;

    // The settings page's states: popup, audio and sensitivity after each tap.
    std::vector<std::string> states;
    for (const ScreenState& s : run.log.Of("SettingsScr"))
        states.push_back(s.Get("popup") + " " + s.Get("audio") + " " + s.Get("sensitivity"));
    const std::vector<std::string> expected = {"0 1 0", // the saved game has no sensitivity yet
                                               "0 1 2", // the first pass stores the default
                                               "0 0 2", "0 1 2", "0 1 1", "0 1 3",
                                               "1 1 3", // the reset question
                                               "2 0 0", // erased: sound reads off
                                               "0 0 0", "0 0 2"};
    EXPECT_EQ(states, expected);
    const std::vector<ScreenState> menus = run.log.Of("MainMenu");
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus.back().Get("audio"), "1");

    // Nothing of the saved game is left: the statistics and the last-level key are gone.
    const std::map<std::string, std::string> prefs = ReadPrefs(home.Path());
    EXPECT_EQ(prefs, (std::map<std::string, std::string>{{"audio", "1"}, {"sensitivity", "2"}}));
    ExpectMatchesReference(screenshot, "main-menu");
}

namespace
{
const char* const kStatNames[] = {"stars",  "goals", "goalsDone", "landingPoints",
                                  "rating", "time",  "starShare"};

std::string Value(const std::map<std::string, std::string>& prefs, const std::string& key)
{
    const auto found = prefs.find(key);
    return found == prefs.end() ? "(none)" : found->second;
}

// The new-achievement pages in order: the index shown and whether its jingle was started.
std::vector<std::string> AchievementPages(const PlayLog& log)
{
    std::vector<std::string> pages;
    for (const ScreenState& s : log.Of("Win"))
    {
        const std::string shown = s.Get("lastNewAchievement");
        if (shown == "-1")
            break;
        if (s.Get("jinglePlayed") == "True" && (pages.empty() || pages.back() != shown))
            pages.push_back(shown);
    }
    return pages;
}
} // namespace

// The first launch: main menu (sound turned on), intro, the level selection on level 1, the loading
// page, level 1 flown through every star onto the pad's centre in gold time, and the result screen:
// achievement 8, then 3, each with its jingle, then the perfect-run medal. The preferences hold the
// seven statistics and their bests, the last level and both achievements, still marked new. A second
// launch continues: the selection opens on level 2, levels 5 to 13 are locked (play does nothing), the
// same landing a second later keeps the best time, the result screen is left through its menu button,
// and the crash that follows takes back both achievements, whose new markers nothing cleared.
TEST(GamePlayThrough, TheFirstLaunchLandsLevelOneAndASecondRunKeepsTheBestTime)
{
    const DataHome home("first-launch");
    const fs::path result = fs::path(QUELT_TEST_SCRATCH) / "play-result.png";
    const Played first = Play("menu-first-launch.txt", home, result.string());
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.output.find("Exception"), std::string::npos) << first.output;
    ASSERT_EQ(Joined(first.log.Scenes()), "0 9 5 10 7") << first.output;
    ASSERT_FALSE(first.log.Of("MainMenu").empty());
    EXPECT_EQ(first.log.Of("MainMenu").front().Get("audio"), "1");

    // The selection opens on level 1; play shows the loading page for 0.8 s before the level loads.
    const std::vector<ScreenState> selection = first.log.Of("SelectLevel");
    ASSERT_GE(selection.size(), 2u);
    EXPECT_EQ(selection.front().Get("selectedLevel"), "1");
    EXPECT_EQ(selection.front().Get("locked"), "False");
    EXPECT_EQ(selection.back().Get("chosenLevel"), "1");
    EXPECT_GE(first.log.LoadFrame(10) - selection.back().frame, 24);

    // Landed on the pad's centre: 50 points; every star in gold time.
    const CraftState landed = first.log.CraftIn(10).back(); // a copy: CraftIn answers a new list
    EXPECT_EQ(landed.Get("landed"), "True");
    EXPECT_EQ(landed.Get("points"), "50");
    EXPECT_EQ(landed.Get("cause"), "0");
    const std::vector<ScreenState> result1 = first.log.Of("Win");
    ASSERT_FALSE(result1.empty());
    EXPECT_EQ(result1.front().Get("newAchievements"), "3,8,");
    EXPECT_EQ(result1.front().Get("starShare"), "1.000");
    EXPECT_LE(std::strtof(result1.front().Get("runTime").c_str(), nullptr), 8.0f);
    EXPECT_EQ(AchievementPages(first.log), (std::vector<std::string>{"1", "0"})); // 8, then 3
    EXPECT_EQ(result1.back().Get("lastNewAchievement"), "-1");

    std::map<std::string, std::string> prefs = ReadPrefs(home.Path());
    // Each statistic with its best; a best is only written above 0 (the goal counts of a landing level).
    for (const char* name : kStatNames)
    {
        const std::string stat = Value(prefs, std::string("level1_") + name);
        EXPECT_NE(stat, "(none)") << name;
        EXPECT_EQ(Value(prefs, std::string("levelbest1_") + name), stat == "0" ? "(none)" : stat) << name;
    }
    EXPECT_EQ(Value(prefs, "level1_stars"), "3");
    EXPECT_EQ(Value(prefs, "level1_landingPoints"), "50");
    EXPECT_EQ(Value(prefs, "level1_rating"), "3");
    EXPECT_EQ(Value(prefs, "level1_starShare"), "1");
    EXPECT_EQ(Value(prefs, "lastLevel"), "1");
    for (const char* key : {"achievement3", "achievement3_new", "achievement8", "achievement8_new"})
        EXPECT_EQ(Value(prefs, key), "1") << key;
    const std::string bestTime = Value(prefs, "levelbest1_time");
    ExpectMatchesReference(result, "result-perfect");

    // The second launch, on the same saved game.
    const Played second = Play("menu-second-run.txt", home);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.output.find("Exception"), std::string::npos) << second.output;
    ASSERT_EQ(Joined(second.log.Scenes()), "0 5 10 7 0 5 10 6") << second.output;
    EXPECT_EQ(second.log.Of("MainMenu").at(1).Get("chosenLevel"), "1"); // continue: the loading page
    const std::vector<ScreenState> stepped = second.log.Of("SelectLevel");
    ASSERT_FALSE(stepped.empty());
    EXPECT_EQ(stepped.front().Get("selectedLevel"), "2");
    // The probe logs before the page's pass, so a state's lock belongs to the level of the state before.
    // Levels 5 on lie in closed groups; a level without a layout of its own is not built yet and is
    // locked as well.
    const auto built = [](int level)
    {
        return fs::exists(fs::path(QUELT_GAME_TESTS_FOLDER) / ".." / ".." / "Assets" / "Levels" /
                          ("level" + std::to_string(level) + ".json"));
    };
    std::set<int> lockedShown;
    for (size_t i = 1; i < stepped.size(); ++i)
    {
        const int shown = std::atoi(stepped[i - 1].Get("selectedLevel").c_str());
        const bool lockedLevel = shown >= 5 || !built(shown);
        EXPECT_EQ(stepped[i].Get("locked"), lockedLevel ? "True" : "False") << stepped[i].frame;
        if (stepped[i].Get("locked") == "True")
            lockedShown.insert(shown);
        if (lockedLevel)
        {
            EXPECT_EQ(stepped[i].Get("chosenLevel"), "0") << stepped[i].frame;
        }
    }
    EXPECT_TRUE(lockedShown.count(5) && lockedShown.count(13)) << "the groups 2 and 3 were not shown locked";

    prefs = ReadPrefs(home.Path());
    EXPECT_EQ(Value(prefs, "levelbest1_time"), bestTime);
    EXPECT_NEAR(std::strtof(Value(prefs, "level1_time").c_str(), nullptr) -
                    std::strtof(bestTime.c_str(), nullptr),
                1.0f, 0.1f);
    // The result screen showed the unconfirmed achievements again and was left through its menu.
    const std::vector<ScreenState> result2 = second.log.Of("Win");
    ASSERT_FALSE(result2.empty());
    EXPECT_EQ(result2.front().Get("newAchievements"), "3,8,");
    EXPECT_EQ(result2.back().Get("showConfirm"), "True");
    // The crash: cause 2 and its message; both achievements are taken back.
    const std::vector<ScreenState> death = second.log.Of("LoseScreen");
    ASSERT_FALSE(death.empty());
    EXPECT_EQ(death.back().Get("cause"), "2");
    EXPECT_EQ(death.back().Get("message"), "You crashed into the terrain.");
    for (const char* key : {"achievement3", "achievement3_new", "achievement8", "achievement8_new"})
        EXPECT_EQ(Value(prefs, key), "(none)") << key;
    EXPECT_EQ(Value(prefs, "lastLevel"), "1");
}

// Fresh: level 1 landed (achievements 8 and 3), the result screen's next level loads scene 11; level 2
// is left through the pause page's quit and "yes" (the main menu); the selection opens on level 2, level
// 1 is flown onto the pad too fast (cause 3), retried and touched down tilted (cause 4). The
// achievements, confirmed by leaving through next level, stay through both deaths.
TEST(GamePlayThrough, TouchDownsTooFastAndTiltedReachTheDeathScreenWithTheirCauses)
{
    const DataHome home("deaths");
    const fs::path screenshot = fs::path(QUELT_TEST_SCRATCH) / "play-death.png";
    const Played run = Play("menu-deaths.txt", home, screenshot.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    ASSERT_EQ(Joined(run.log.Scenes()), "0 9 5 10 7 11 0 5 10 6 10 6") << run.output;
    const std::vector<ScreenState> result = run.log.Of("Win");
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(result.back().Get("chosenLevel"), "2"); // next level
    EXPECT_EQ(run.log.Of("SelectLevel").front().Get("selectedLevel"), "1");
    EXPECT_EQ(run.log.Of("SelectLevel").back().Get("selectedLevel"), "1"); // opened on 2, stepped back

    // The quit question's "yes" in level 2 loads the main menu.
    const std::vector<CraftState> levelTwo = run.log.CraftIn(11);
    ASSERT_FALSE(levelTwo.empty());
    EXPECT_EQ(levelTwo.back().Get("page"), "1");
    EXPECT_LE(run.log.LoadFrame(0, levelTwo.front().frame) - levelTwo.back().frame, 3);

    std::vector<std::string> causes;
    for (const ScreenState& s : run.log.Of("LoseScreen"))
        if (causes.empty() || causes.back() != s.Get("cause") + " " + s.Get("message"))
            causes.push_back(s.Get("cause") + " " + s.Get("message"));
    EXPECT_EQ(causes, (std::vector<std::string>{"3 You touched down too fast.",
                                                "4 You touched down at a tilt. Land upright."}));
    const std::map<std::string, std::string> prefs = ReadPrefs(home.Path());
    EXPECT_EQ(Value(prefs, "achievement3"), "1");
    EXPECT_EQ(Value(prefs, "achievement8"), "1");
    EXPECT_EQ(Value(prefs, "achievement3_new"), "(none)");
    EXPECT_EQ(Value(prefs, "achievement8_new"), "(none)");
    ExpectMatchesReference(screenshot, "death-tilted");
}

// Thrust held against the ceiling until the tank is empty: message 10, gravity (0, -20, 0), the craft
// falls and the death screen names cause 1; once with sound on, then again after the settings turned
// it off.
TEST(GamePlayThrough, AnEmptyTankFallsToTheDeathScreenWithSoundOnAndOff)
{
    const DataHome home("empty-tank");
    const Played run = Play("menu-empty-tank.txt", home);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    ASSERT_EQ(Joined(run.log.Scenes()), "0 9 5 10 6 0 3 0 9 5 10 6") << run.output;
    const std::vector<ScreenState> deaths = run.log.Of("LoseScreen");
    ASSERT_FALSE(deaths.empty());
    int attempt = 0;
    for (const char* audio : {"1", "0"})
    {
        SCOPED_TRACE(std::string("audio ") + audio);
        const int from = attempt == 0 ? 0 : run.log.LoadFrame(10, run.log.LoadFrame(10));
        const int death = run.log.LoadFrame(6, from);
        const std::vector<CraftState> flight = run.log.CraftIn(10, from, death);
        ASSERT_FALSE(flight.empty());
        // The fall begins on the first frame of the empty tank: message 10 under the stronger gravity.
        const auto empty = std::find_if(flight.begin(), flight.end(),
                                        [](const CraftState& c) { return c.Get("gravity") != "-9.810"; });
        ASSERT_NE(empty, flight.end());
        EXPECT_EQ(empty->Get("message"), "10");
        EXPECT_EQ(empty->Get("gravity"), "-20.000");
        EXPECT_EQ(empty->Get("cause"), "1");
        EXPECT_EQ(empty->Get("dead"), "False");
        EXPECT_EQ(empty->Get("fuel"), "0.000");
        EXPECT_EQ(std::prev(empty)->Get("gravity"), "-9.810");
        EXPECT_LE(std::prev(empty)->Number("fuel"), 0.5f);
        EXPECT_GT(empty->Second("pos"), 30.0f);                       // held at the ceiling until then
        EXPECT_LT(flight.back().Second("pos"), empty->Second("pos")); // and falling after
        EXPECT_EQ(flight.back().Get("dead"), "True");
        const auto screen = std::find_if(deaths.begin(), deaths.end(),
                                         [&](const ScreenState& s) { return s.frame >= death; });
        ASSERT_NE(screen, deaths.end());
        EXPECT_EQ(screen->Get("cause"), "1");
        EXPECT_EQ(screen->Get("message"), "Your fuel ran out and the craft fell.");
        EXPECT_EQ(screen->Get("audio"), audio);
        ++attempt;
    }
}

// Achievements 1 and 5 earned before: the main menu's achievements button opens the page of earned and
// locked pictures; holding 5's earned picture opens its details, their close button the page again.
TEST(GamePlayThrough, TheAchievementsScreenShowsEarnedAndLockedPicturesAndTheDetailsOfAHeldOne)
{
    const DataHome home("achievements");
    const fs::path screenshot =
        fs::path(QUELT_TEST_SCRATCH) / ("play-achievements-" + std::to_string(getpid()) + ".png");
    const Played run = Play("menu-achievements.txt", home, screenshot.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    ASSERT_EQ(Joined(run.log.Scenes()), "0 8") << run.output;
    std::vector<std::string> shown;
    for (const ScreenState& s : run.log.Of("Achievements"))
        if (shown.empty() || shown.back() != s.Get("shownAchievement"))
            shown.push_back(s.Get("shownAchievement"));
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "5", "0"}));
    ExpectMatchesReference(screenshot, "achievements");
    fs::remove(screenshot);
}

namespace
{
// One level's statistics as the progression stores them.
struct Stored
{
    int level;
    int stars;
    const char* goals;  // the goal count of the level's kind (targets, victims; 0 where none)
    const char* points; // the landing's score, and the rating it earns (50: 3, 20: 2)
    float goldTime;     // the run's time stays within it (level 21 has no marks)
};

// The Win states shown after one level: those between the level's load and the next scene that is
// neither the result screen nor that level.
std::vector<ScreenState> ResultAfter(const PlayLog& log, int levelLoad)
{
    std::vector<ScreenState> found;
    int next = 1 << 30;
    for (const auto& [frame, scene] : log.loads)
        if (frame > levelLoad && scene != 7)
        {
            next = frame;
            break;
        }
    for (const ScreenState& s : log.Of("Win"))
        if (s.frame > levelLoad && s.frame < next)
            found.push_back(s);
    return found;
}

bool AnyOf(const std::vector<ScreenState>& states, const std::string& field, const std::string& value)
{
    return std::any_of(states.begin(), states.end(),
                       [&](const ScreenState& s) { return s.Get(field) == value; });
}
} // namespace

// The whole game on one save, from the main menu's continue (only the last-level key seeded): level 4
// played first, whose next level finds group 2 closed (the group-locked window, and its button back to
// the selection, which opens on level 5, locked: play does nothing); then levels 1 to 21 in order, each
// by the result screen's next level. Level 3 completes group 1 (4 was finished first) and level 12
// group 2, each showing the new-group window once; level 21 shows the game-finished window, whose
// button leads to the selection. Every level's statistics are stored: every star, the landing's score
// and a time within gold. The summit and the bridge award their achievements on the way (2, 5), and a
// bomb dead on a target's centre its own (7).
TEST(GamePlayThrough, EveryLevelPlaysInOrderOnOneSaveThroughTheGroupsToTheGameFinishedWindow)
{
    const DataHome home("progression");
    const fs::path screenshot =
        fs::path(QUELT_TEST_SCRATCH) / ("play-progression-" + std::to_string(getpid()) + ".png");
    const Played run = Play("menu-progression.txt", home, screenshot.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const size_t counted = run.output.find("probe levels ");
    ASSERT_NE(counted, std::string::npos) << run.output;
    const int levelCount = std::atoi(run.output.c_str() + counted + 13);
    std::string expected = "0 5 13 7 5";
    for (int level = 1; level <= levelCount; ++level)
        expected += " " + std::to_string(level + 9) + " 7";
    ASSERT_EQ(Joined(run.log.Scenes()), expected + " 5") << run.output;

    // Level 4 first: its next level shows the group-locked window and loads no level.
    const int firstFour = run.log.LoadFrame(13);
    const std::vector<ScreenState> early = ResultAfter(run.log, firstFour);
    ASSERT_FALSE(early.empty());
    EXPECT_TRUE(AnyOf(early, "showGroupLocked", "True"));
    EXPECT_EQ(early.back().Get("chosenLevel"), "0");
    EXPECT_FALSE(AnyOf(early, "showNewGroup", "True"));
    // The selection it leads to opens on level 5, locked; play does nothing there.
    const std::vector<ScreenState> selections = run.log.Of("SelectLevel");
    const auto back = std::find_if(selections.begin(), selections.end(),
                                   [&](const ScreenState& s) { return s.frame > firstFour; });
    ASSERT_NE(back, selections.end());
    EXPECT_EQ(back->Get("selectedLevel"), "5");
    EXPECT_EQ(back->Get("unlockedGroup"), "1");
    const auto stepped = std::find_if(back, selections.end(),
                                      [](const ScreenState& s) { return s.Get("selectedLevel") != "5"; });
    ASSERT_NE(stepped, selections.end());
    EXPECT_TRUE(std::any_of(back, stepped, [](const ScreenState& s) { return s.Get("locked") == "True"; }));
    for (auto s = back; s != stepped; ++s)
        EXPECT_EQ(s->Get("chosenLevel"), "0") << s->frame;

    // The windows of the progression: a new group after levels 3 and 12, the end after the last level;
    // none elsewhere.
    for (int level = 1; level <= levelCount; ++level)
    {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::vector<ScreenState> result = ResultAfter(run.log, run.log.LoadFrame(level + 9, firstFour));
        ASSERT_FALSE(result.empty());
        const bool newGroup = level == 3 || level == 12;
        EXPECT_EQ(AnyOf(result, "showNewGroup", "True"), newGroup);
        if (newGroup)
        {
            EXPECT_EQ(result.back().Get("unlockedGroup"), level == 3 ? "2" : "3");
        }
        EXPECT_EQ(AnyOf(result, "showGameFinished", "True"), level == levelCount);
        EXPECT_FALSE(AnyOf(result, "showGroupLocked", "True"));
        EXPECT_EQ(result.back().Get("chosenLevel"), level == levelCount ? "0" : std::to_string(level + 1));
    }

    const std::map<std::string, std::string> prefs = ReadPrefs(home.Path());
    const Stored levels[] = {
        {1, 3, "0", "50", 8.0f},   {2, 3, "0", "50", 7.0f},   {3, 3, "0", "50", 8.8f},
        {4, 3, "0", "50", 21.1f},  {5, 3, "3", "50", 20.1f},  {6, 3, "3", "50", 14.9f},
        {7, 4, "4", "50", 27.0f},  {8, 3, "0", "50", 36.2f},  {9, 3, "1", "50", 14.2f},
        {10, 3, "1", "50", 27.0f}, {11, 3, "1", "50", 34.0f}, {12, 3, "0", "50", 52.0f},
        {13, 3, "3", "50", 14.0f}, {14, 4, "4", "50", 28.0f}, {15, 6, "5", "50", 40.0f},
        {16, 3, "0", "50", 35.0f}, {17, 3, "1", "50", 23.0f}, {18, 3, "1", "50", 26.0f},
        {19, 3, "1", "50", 23.0f}, {20, 3, "0", "50", 50.0f}, {21, 3, "0", "50", 1000.0f},
    };
    ASSERT_EQ(std::size(levels), size_t(levelCount)) << "a row for each level of the level table";
    for (const Stored& level : levels)
    {
        const std::string key = "level" + std::to_string(level.level) + "_";
        SCOPED_TRACE(key);
        EXPECT_EQ(Value(prefs, key + "stars"), std::to_string(level.stars));
        EXPECT_EQ(Value(prefs, key + "goals"), level.goals);
        EXPECT_EQ(Value(prefs, key + "goalsDone"), level.goals);
        EXPECT_EQ(Value(prefs, key + "landingPoints"), level.points);
        EXPECT_EQ(Value(prefs, key + "rating"), std::string(level.points) == "50" ? "3" : "2");
        EXPECT_EQ(Value(prefs, key + "starShare"), "1");
        const float time = std::strtof(Value(prefs, key + "time").c_str(), nullptr);
        EXPECT_GT(time, 0.0f);
        EXPECT_LE(time, level.goldTime);
    }
    EXPECT_EQ(Value(prefs, "lastLevel"), std::to_string(levelCount));
    EXPECT_EQ(Value(prefs, "levelGroup"), "3");
    EXPECT_EQ(Value(prefs, "gameFinished"), "1");
    for (const char* key : {"achievement2", "achievement3", "achievement5", "achievement7", "achievement8"})
        EXPECT_EQ(Value(prefs, key), "1") << key;
    // The last frame: the level selection the game-finished window led to.
    ExpectMatchesReference(screenshot, "select-after-the-end");
    fs::remove(screenshot);
}

namespace
{
// What damaged data removes from the game, and how the run must go on.
enum class DamagedRun
{
    TakesOff,    // 130 frames: the level is reached and the craft, there and logged, climbs off its platform
    Reaches,     // 130 frames: the run reaches its scenes, no more
    LeavesLevel, // 130 frames: the level is left for the level selection, and again after a second Play
    Lands,       // the whole first launch: level 1 landed with its three stars, to the result page
};

struct DamagedPart
{
    const char* name;
    std::vector<std::string> damage; // damage_bundle.py's words after the copy
    std::vector<std::string> lines;  // the game's lines that name what is missing, once (in each visit)
    std::vector<std::string> engine; // the engine's lines that name it, each once
    const char* scenes;              // the scenes the run reaches
    DamagedRun run;
    std::vector<std::string> prefs = {}; // a saved game to start from: its last level opens the selection
};

class DamagedData : public ::testing::TestWithParam<DamagedPart>
{
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Plays `frames` frames of `input` (none: no touch at all) on a copy of the play bundle that
// damage_bundle.py's words damaged, in `home`.
ProcessResult PlayDamaged(const std::string& name, const std::vector<std::string>& damage,
                          const DataHome& home, const fs::path& input, int frames)
{
    const fs::path copy = fs::path(QUELT_TEST_SCRATCH) / ("damaged-" + name + "-" + std::to_string(getpid()));
    std::vector<std::string> arguments = {std::string(QUELT_GAME_TESTS_FOLDER) + "/damage_bundle.py",
                                          QUELT_GAME_PLAY_BUNDLE, copy.string()};
    arguments.insert(arguments.end(), damage.begin(), damage.end());
    const ProcessResult damaged = RunProgram("python3", arguments);
    if (damaged.status != 0)
        return damaged;
    std::vector<std::string> options = {"--size", "960x640", "--draw-last-frame-only"};
    if (!input.empty())
        options.insert(options.end(), {"--input", input.string()});
    const ProcessResult run =
        RunPlovex(copy.string(), frames, options, {"XDG_DATA_HOME=" + home.Path().string()});
    fs::remove_all(copy);
    return run;
}

// The first launch to the level selection's Play (frame 34), then Play again in the selection the
// level was left for. A saved game's first launch continues to the selection at its first tap, whose
// later taps then play its level.
fs::path PlayTwiceInput()
{
    const fs::path path = fs::path(QUELT_TEST_SCRATCH) / ("play-twice-" + std::to_string(getpid()) + ".txt");
    std::ifstream first(std::string(QUELT_GAME_TESTS_FOLDER) + "/menu-first-launch.txt");
    std::ofstream out(path);
    std::string line;
    while (std::getline(first, line) && !(line.rfind("frame ", 0) == 0 && std::atoi(line.c_str() + 6) > 34))
        out << line << "\n";
    out << "frame 80\ntouch began 1 880 600\nframe 82\ntouch ended 1 880 600\n";
    return path;
}
} // namespace

// The first launch (130 frames: main menu, intro, level selection, level 1 taking off; or the whole of
// it, to the result page) on a copy of the play bundle in which the player cannot read one part the
// game's scripts use: a script component, a component of the craft, the camera, a star or the pad of
// level 1 (or of levels 2, 4 and 9, played from a saved game), a game object under the craft or a
// whole gate, the intro's sound, the level's whole shared-asset file, or of the built-in file the GUI
// skins' script or the built-in skin. The log names what is missing in one line each, no exception is
// thrown, and the run goes on: the level is played without the part, or, where it cannot be played
// without it, left for the level selection, in one line at each visit (the run plays it a second time
// from there); a menu scene without its screen goes where the screen leads.
TEST_P(DamagedData, NamesWhatIsMissingOnceAndPlaysOn)
{
    const DamagedPart& c = GetParam();
    const DataHome home(std::string("damaged-") + c.name);
    if (!c.prefs.empty())
        home.Seed(c.prefs);
    const bool twice = c.run == DamagedRun::LeavesLevel;
    const fs::path input =
        twice ? PlayTwiceInput() : fs::path(std::string(QUELT_GAME_TESTS_FOLDER) + "/menu-first-launch.txt");
    const ProcessResult run =
        PlayDamaged(c.name, c.damage, home, input, c.run == DamagedRun::Lands ? 376 : 130);
    if (twice)
        fs::remove(input);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "Exception"), 0u) << run.output;
    const size_t visits = twice ? 2 : 1;
    EXPECT_EQ(Count(run.output, "Missing "), visits * c.lines.size()) << run.output;
    for (const std::string& line : c.lines)
        EXPECT_EQ(Count(run.output, line + " (its data could not be read)"), visits) << line << "\n"
                                                                                     << run.output;
    for (const std::string& line : c.engine)
        EXPECT_EQ(Count(run.output, line), 1u) << line << "\n" << run.output;
    const PlayLog log = ParseLog(run.output);
    EXPECT_EQ(Joined(log.Scenes()), c.scenes) << run.output;
    if (c.run == DamagedRun::TakesOff)
    {
        const std::vector<CraftState> flying = log.CraftIn(10);
        ASSERT_FALSE(flying.empty()) << run.output;
        EXPECT_GT(flying.back().Second("pos"), 7.0f) << "the craft took off";
    }
    if (twice)
    {
        EXPECT_EQ(Count(run.output, "the level cannot be played without it, back to the level selection"), 2u)
            << run.output;
    }
    if (c.run == DamagedRun::Lands)
    {
        // The landing was judged and stored with every star: none was lost with its sound.
        const std::map<std::string, std::string> prefs = ReadPrefs(home.Path());
        EXPECT_EQ(Value(prefs, "level1_stars"), "3");
        EXPECT_EQ(Value(prefs, "level1_landingPoints"), "50");
        // The result screen's arrival stored the level as finished and its perfect run, with the
        // screen or without it.
        EXPECT_EQ(Value(prefs, "lastLevel"), "1");
        EXPECT_EQ(Value(prefs, "achievement8"), "1");
    }
}

INSTANTIATE_TEST_SUITE_P(
    GamePlayThrough, DamagedData,
    ::testing::Values(
        // a level without its level object, its craft, the craft's body or the camera's view cannot be
        // played (no goal, display or end; nothing that flies; nothing shown)
        DamagedPart{"LevelAttributes",
                    {"script", "level9", "LevelAttributes2D"},
                    {"Missing LevelAttributes2D"},
                    {},
                    "0 9 5 10 5 10 5",
                    DamagedRun::LeavesLevel},
        DamagedPart{"Camera",
                    {"component", "level9", "camera", "20"},
                    {"Missing camera's Camera"},
                    {},
                    "0 9 5 10 5 10 5",
                    DamagedRun::LeavesLevel},
        DamagedPart{"CraftBody",
                    {"component", "level9", "craft", "54"},
                    {"Missing craft's Rigidbody"},
                    {},
                    "0 9 5 10 5 10 5",
                    DamagedRun::LeavesLevel},
        DamagedPart{"CraftScript",
                    {"script", "level9", "PlovexPlayer"},
                    {"Missing craft"},
                    {},
                    "0 9 5 10 5 10 5",
                    DamagedRun::LeavesLevel},
        // nor without its launch platform's collider or its pad's script or collider (a lost script
        // cannot name itself: the craft and the pad notice), nor in a race or a rescue without a gate or
        // the zone's trigger (the race's indicator and the zone notice); levels 2, 4 and 9 are reached
        // from a saved game
        DamagedPart{"PadScript",
                    {"script", "level9", "LandingPad"},
                    {"Missing pad's LandingPad"},
                    {},
                    "0 9 5 10 5 10 5",
                    DamagedRun::LeavesLevel},
        DamagedPart{"PadCollider",
                    {"component", "level9", "pad", "65"},
                    {"Missing pad's Collider"},
                    {},
                    "0 9 5 10 5 10 5",
                    DamagedRun::LeavesLevel},
        DamagedPart{"LaunchCollider",
                    {"component", "level10", "launch", "65"},
                    {"Missing launch's Collider"},
                    {},
                    "0 5 11 5 11 5",
                    DamagedRun::LeavesLevel,
                    {"i lastLevel 1", "i audio 1"}},
        DamagedPart{"GateScript",
                    {"script", "level12", "RaceGate"},
                    {"Missing Gate 1's RaceGate"},
                    {},
                    "0 5 13 5 13 5",
                    DamagedRun::LeavesLevel,
                    {"i lastLevel 3", "i audio 1"}},
        DamagedPart{"GateTrigger",
                    {"component", "level12", "Gate 1", "65"},
                    {"Missing Gate 1's Collider"},
                    {},
                    "0 5 13 5 13 5",
                    DamagedRun::LeavesLevel,
                    {"i lastLevel 3", "i audio 1"}},
        DamagedPart{"WholeGate",
                    {"object-bit", "level12", "Gate 2"},
                    {"Missing race gate 2"},
                    {},
                    "0 5 13 5 13 5",
                    DamagedRun::LeavesLevel,
                    {"i lastLevel 3", "i audio 1"}},
        DamagedPart{"RescueZoneTrigger",
                    {"component", "level17", "Rescue Zone", "65"},
                    {"Missing Rescue Zone's Collider"},
                    {},
                    "0 5 18 5 18 5",
                    DamagedRun::LeavesLevel,
                    {"i lastLevel 8", "i levelGroup 2", "i audio 1"}},
        DamagedPart{"GameController",
                    {"script", "level9", "GameController"},
                    {"Missing GameController"},
                    {},
                    "0 9 5 10",
                    DamagedRun::TakesOff},
        DamagedPart{"CraftAudio",
                    {"component", "level9", "craft", "82"},
                    {"Missing craft's AudioSource"},
                    {},
                    "0 9 5 10",
                    DamagedRun::TakesOff},
        // without its collider the craft falls through its platform
        DamagedPart{"CraftCollider",
                    {"component", "level9", "craft", "136"},
                    {},
                    {},
                    "0 9 5 10",
                    DamagedRun::Reaches},
        DamagedPart{"StarAudio",
                    {"component", "level9", "star0", "82"},
                    {"Missing star0's AudioSource"},
                    {},
                    "0 9 5 10",
                    DamagedRun::TakesOff},
        // a game object under the craft (the pilot's body) that the craft's flames walk past, and the
        // built-in skin, which the GUI asks for on every pass
        DamagedPart{"CraftChildAndBuiltinSkin",
                    {"object-bit", "level9", "pilotBody", "+", "builtin-object", "GameSkin"},
                    {"Missing a child object of craft"},
                    {"The resource GameSkin/GameSkin.guiskin could not be loaded from the resource file!"},
                    "0 9 5 10",
                    DamagedRun::TakesOff},
        // the touch-down judged by the craft's own speed; the intro's continue still leads on
        DamagedPart{"VelocityCheckerAndMenuSound",
                    {"script", "level9", "VelocityChecker", "+", "component", "level8", "menuAssets", "82"},
                    {"Missing VelocityChecker", "Missing menuAssets's AudioSource"},
                    {},
                    "0 9 5 10 7",
                    DamagedRun::Lands},
        // the level's prefabs, clips and sounds: clouds, fireworks, the pilot's clips, the stars' sounds
        DamagedPart{"SharedAssets",
                    {"refuse", "sharedassets10.assets"},
                    {"Missing clouds's cloud prefab", "Missing pad's firework prefab",
                     "Missing pilot's animation clips idle, walk, hover, thrust, wave",
                     "Missing star0's collect sound", "Missing star1's collect sound",
                     "Missing star2's collect sound"},
                    {"sharedassets10.assets' can not be loaded: the metadata is larger than the file."},
                    "0 9 5 10 7",
                    DamagedRun::Lands},
        // a menu scene without its screen goes where the screen leads: the main menu and the intro on to
        // the level selection (whose first taps here step to level 2 and play it), the selection back
        // to the main menu (where the flight's taps open the settings), the result screen, its stores
        // made, on to the level selection
        DamagedPart{"MainMenuScript",
                    {"script", "mainData", "MainMenu"},
                    {"Missing MainMenu"},
                    {},
                    "0 5 11",
                    DamagedRun::Reaches},
        DamagedPart{"IntroScript",
                    {"script", "level8", "GameIntro"},
                    {"Missing GameIntro"},
                    {},
                    "0 9 5 10",
                    DamagedRun::TakesOff},
        DamagedPart{"SelectionScript",
                    {"script", "level4", "SelectLevel"},
                    {"Missing SelectLevel"},
                    {},
                    "0 9 5 0 3",
                    DamagedRun::Reaches},
        DamagedPart{"ResultScript",
                    {"script", "level6", "Win"},
                    {"Missing Win"},
                    {},
                    "0 9 5 10 7 5",
                    DamagedRun::Lands},
        // no skin can be drawn: the main menu stays, without buttons to press
        DamagedPart{"SkinScript",
                    {"builtin-script", "GUISkin"},
                    {"Missing menu skin 0", "Missing built-in GUI skin"},
                    {},
                    "0",
                    DamagedRun::Reaches}),
    [](const auto& info) { return std::string(info.param.name); });

// The menus' background picture lost from their shared assets, the main menu shown for 100 frames: it
// is named once and not drawn (the GUI warned of a null texture at every pass, 100 lines).
TEST(GamePlayThrough, ALostMenuBackgroundIsNamedOnceAndNotDrawn)
{
    const DataHome home("damaged-background");
    const ProcessResult run = PlayDamaged("Background", {"asset", "sharedassets0.assets", "28", "background"},
                                          home, fs::path(), 100);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "Exception"), 0u) << run.output;
    EXPECT_EQ(Count(run.output, "Missing "), 1u) << run.output;
    EXPECT_EQ(Count(run.output,
                    "Missing menuAssets's background picture (its data could not be read): MainMenu "
                    "plays on without it"),
              1u)
        << run.output;
    EXPECT_EQ(Count(run.output, "null texture"), 0u) << run.output;
    EXPECT_EQ(Joined(ParseLog(run.output).Scenes()), "0") << run.output;
}

namespace
{
// A saved game the player finds out of range, or cannot write at all.
struct DamagedSave
{
    const char* name;
    const char* replay;
    std::vector<std::string> prefs; // the file's entries; none: "quelt" is a plain file, nothing is written
    const char* scenes;             // the scenes the run reaches
    const char* firstSelected;      // the level the selection opens on
    std::vector<std::string> lines; // each logged once
    const char* newAchievements;    // the result screen's, when it is reached: the run's landing as stored
};

class DamagedSaveGame : public ::testing::TestWithParam<DamagedSave>
{
};
} // namespace

// A stored number outside its range is clamped where the game reads it (the last level past the table
// made the selection throw every frame; a group below the first locked level 1 without a word), and a
// store that cannot be written keeps the run's values: each is told in one line, nothing throws, and
// the first launch's landing reaches the result screen with its achievements.
TEST_P(DamagedSaveGame, PlaysOnWithOneLine)
{
    const DamagedSave& c = GetParam();
    const DataHome home(std::string("save-") + c.name);
    if (c.prefs.empty())
    {
        fs::remove_all(home.Path() / "quelt");
        std::ofstream(home.Path() / "quelt") << "not a folder\n";
    }
    else
        home.Seed(c.prefs);
    const Played run = Play(c.replay, home);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "Exception"), 0u) << run.output;
    EXPECT_EQ(Joined(run.log.Scenes()), c.scenes) << run.output;
    const std::vector<ScreenState> selection = run.log.Of("SelectLevel");
    ASSERT_FALSE(selection.empty()) << run.output;
    EXPECT_EQ(selection.front().Get("selectedLevel"), c.firstSelected);
    for (const std::string& line : c.lines)
        EXPECT_EQ(Count(run.output, line), 1u) << line << "\n" << run.output;
    if (c.newAchievements != nullptr)
    {
        const std::vector<ScreenState> result = run.log.Of("Win");
        ASSERT_FALSE(result.empty()) << run.output;
        EXPECT_EQ(result.front().Get("newAchievements"), c.newAchievements);
        EXPECT_EQ(result.front().Get("starShare"), "1.000");
    }
}

INSTANTIATE_TEST_SUITE_P(
    GamePlayThrough, DamagedSaveGame,
    ::testing::Values(DamagedSave{"LastLevelPastTheTable",
                                  "menu-second-run.txt",
                                  {"i lastLevel 2147483647", "i levelGroup 1", "i audio 1",
                                   "i level1_landingPoints 50", "f level1_time 6.733333",
                                   "f levelbest1_time 6.733333"},
                                  "0 5 0 5", // the taps meant for level 2 reach the back button
                                  "21",
                                  {"Saved value lastLevel 2147483647 is outside its range 0..21: 21 is used"},
                                  nullptr},
                      DamagedSave{"GroupBelowTheFirst",
                                  "menu-first-launch.txt",
                                  {"i levelGroup -7", "i audio 1"},
                                  "0 9 5 10 7",
                                  "1",
                                  {"Saved value levelGroup -7 is outside its range 1..3: 1 is used"},
                                  "3,8,"},
                      DamagedSave{"Unwritable",
                                  "menu-first-launch.txt",
                                  {},
                                  "0 9 5 10 7",
                                  "1",
                                  {"PlayerPrefs: not saved", "The game's progress could not be saved"},
                                  "3,8,"}),
    [](const auto& info) { return std::string(info.param.name); });
