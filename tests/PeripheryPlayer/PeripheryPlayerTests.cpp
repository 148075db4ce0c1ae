// plovex plays the bundle of tests/PeripheryPlayer/periphery.json. Its web script fetches from the test
// server (web_server.py) one request after another, yielding each from a coroutine, and logs what it gave;
// its device script opens keyboards that periphery-input.txt types into and reads the location service.
#include "TestWebServer.h"
#include "tests/Support/ProcessRun.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The script quits by itself when its last request is done, or gives up after two minutes; frames
// without rendering are quick, so the frame bound is far.
constexpr int kFrames = 100000000;

// The download cache the run starts with, as an earlier run left it: a bundle used now and one unused
// for longer than the expiration delay (150 days).
std::string CacheFolderOf(const TestWebServer& server)
{
    return server.scratch + "/data/Quelt/Quelt/Quelt Player Cache";
}

void WriteEarlierCachedBundle(const std::string& folder, long lastUse)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/__info") << "-1\n" << lastUse << "\n1\nCAB-earlier\n";
    std::ofstream(folder + "/CAB-earlier") << std::string(1000, 'e');
}

const ProcessResult& PlayedOnce()
{
    static const ProcessResult run = []
    {
        const TestWebServer& server = GetTestWebServer();
        if (!server.failure.empty())
            return ProcessResult{-1, "test server: " + server.failure};
        const long now = static_cast<long>(std::time(nullptr));
        WriteEarlierCachedBundle(CacheFolderOf(server) + "/earlier@1", now);
        WriteEarlierCachedBundle(CacheFolderOf(server) + "/expired@1", now - 13000000);
        return RunRuntimeHost(QUELT_PLOVEX,
                              {"--headless", "--frames", std::to_string(kFrames), "--fixed-dt", "--bundle",
                               QUELT_PERIPHERY_BUNDLE, "--input", QUELT_PERIPHERY_INPUT, "--report-audio"},
                              {"QUELT_WEB_BASE=" + server.base, "QUELT_WEB_OTHER=" + server.other,
                               "QUELT_WEB_CLOSED=" + server.closed, "QUELT_WEB_SECURE=" + server.secure,
                               "QUELT_CACHE_MAX_SPACE=1000000", "XDG_DATA_HOME=" + server.scratch + "/data",
                               "no_proxy=*", "NO_PROXY=*"});
    }();
    return run;
}

std::vector<std::string> Lines()
{
    return MarkedLines(PlayedOnce().output, "web: ");
}

// The line that begins with `prefix`, or "" when none does.
std::string LineOf(const std::string& prefix)
{
    for (const std::string& line : Lines())
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line;
    }
    return std::string();
}

bool Has(const std::string& line)
{
    const std::vector<std::string> lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
} // namespace

TEST(PeripheryPlayer, PlaysEveryRequestToTheEnd)
{
    const ProcessResult& run = PlayedOnce();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has("end")) << run.output;
    EXPECT_EQ(LineOf("gave up"), "") << run.output;
}

// The body and headers of plain GETs and of both form bodies, byte for byte through the echo page.
TEST(PeripheryPlayer, GetAndPostGiveTheirBodiesAndHeaders)
{
    const TestWebServer& server = GetTestWebServer();
    const char* expected[] = {
        // Not done at once; a yielding coroutine resumes in a later frame, once done.
        "started done=False progress=0 upload=0",
        // Decoded by the response's charset, else UTF-8.
        "latin1 done=True later=True error=null text=caf\\u00e9 cr\\u00e8me",
        "utf8 done=True later=True error=null text=caf\\u00e9 \\u263a",
        // The last of two equal headers; names upper-cased, also under a Turkish culture.
        "twice culture=tr-TR X-TWICE=second X-LOWER=kept same=True",
        "form text=a=b+c&n=42 type=application/x-www-form-urlencoded",
        "multipart same=True custom=custom value multipart=True png=True",
        "streams error=null cut error=null sizes differ=True",
        // A body claiming nearly 4 GiB ends the request at once, past the setting's limit.
        ("stream too large error=Invalid Quelt Web File (Its data is larger than the setting "
         "QUELT_WEB_STREAM_MAX_BYTES allows)."),
    };
    for (const char* line : expected)
        EXPECT_TRUE(Has(line)) << line << "\n" << PlayedOnce().output;
    EXPECT_EQ(LineOf("latin1 progress"), "latin1 progress=1 upload=1 size=10 bytes=10 type=text/plain; "
                                         "charset=\"iso-8859-1\" url=" +
                                             server.base + "/latin1");
}

// Failures are errors of a done request, never exceptions; a status from 400 keeps its body.
TEST(PeripheryPlayer, FailuresEndTheRequestWithAnError)
{
    const TestWebServer& server = GetTestWebServer();
    const std::string port = server.closed.substr(server.closed.rfind(':') + 1);
    const std::string refused = "Failed to connect to 127.0.0.1 port " + port + " after ";
    const char* expected[] = {
        "missing done=True later=True error=HTTP/1.1 404 Not Found text=nothing here",
        // Cut short: what arrived stays readable.
        "short failed=True bytes=11",
        // A body declared past 2147483647 bytes ends at its first piece.
        "huge error=The download is larger than 2147483647 bytes.",
        "loop error=Maximum (10) redirects followed",
        "ftp failed=True",
        "ftp direct failed=True",
        // A header holding CR LF is never sent.
        "line break failed=True bytes=0",
        "texture size=3x2 top-left=255,0,0,255 bottom-right=128,128,128,128 into=3x2 0,255,0,255 "
        "placeholder=8x8 distinct=True",
        // GetTextureFromURL reads the texture at once: the download has not finished, the placeholder.
        "texture from url size=8x8",
        // The cache the scripts see: made on first use, with the setting's space (periphery run: 1000000),
        // counting the bundle an earlier run left (its 1000 bytes and its 28-byte information file).
        "caching enabled=False,True ready=True cached=False version=-1 delete=False named=True used=1028",
        "caching delay=12960000 clean=True used=0,0 free=1000000,1000000 caches=1 Quelt Player Cache 1028 "
        "expires later=True",
        // The transfer runs in the frame loop: a body that is not already in answers empty.
        "geturl=[]",
        "disposed raises WWW class has already been disposed. error=WWW request was cancelled",
    };
    for (const char* line : expected)
        EXPECT_TRUE(Has(line)) << line << "\n" << PlayedOnce().output;
    EXPECT_EQ(LineOf("closed error=").rfind("closed error=" + refused, 0), 0u) << PlayedOnce().output;
    EXPECT_NE(PlayedOnce().output.find("Cache expiration may not be higher then 12960000"), std::string::npos)
        << PlayedOnce().output;
    if (!server.secure.empty())
    {
        EXPECT_TRUE(Has("self-signed failed=True")) << PlayedOnce().output;
    }
}

// URL credentials leave the request and its url, answer the server's challenge once, and never go to
// another host; no log or error holds the password.
TEST(PeripheryPlayer, CredentialsAnswerOneChallengeAndStayWithTheirHost)
{
    const TestWebServer& server = GetTestWebServer();
    EXPECT_TRUE(Has("credentials url=" + server.base + "/private")) << PlayedOnce().output;
    EXPECT_TRUE(Has("credentials done=True later=True error=null text=welcome alice")) << PlayedOnce().output;
    EXPECT_TRUE(Has("wrong password done=True later=True error=HTTP/1.1 401 Unauthorized text=who are you"))
        << PlayedOnce().output;
    EXPECT_TRUE(
        Has("redirect elsewhere done=True later=True error=null text=path=/seen-request authorization=none"))
        << PlayedOnce().output;
    EXPECT_NE(LineOf("closed with credentials error=Failed to connect"), "") << PlayedOnce().output;
    EXPECT_EQ(PlayedOnce().output.find("s3cret"), std::string::npos) << PlayedOnce().output;
    // A raw "@" in the password stays with the password: no part of it in the url or anywhere else.
    EXPECT_TRUE(Has("raw at url=" + server.base + "/private-at")) << PlayedOnce().output;
    EXPECT_TRUE(Has("raw at done=True later=True error=null text=welcome alice")) << PlayedOnce().output;
    EXPECT_EQ(PlayedOnce().output.find("cr3t"), std::string::npos) << PlayedOnce().output;
    // Without credentials in the URL, a challenge is answered with an empty user and password.
    EXPECT_TRUE(Has("no credentials done=True later=True error=null text=welcome nobody"))
        << PlayedOnce().output;
}

// The escaping and form encodings, computed in the player's runtime.
TEST(PeripheryPlayer, TranscoderAndFormsEncodeAsSpecified)
{
    const char* expected[] = {
        "escape a+b%26c%3Dd%25 0 %C3%A9 unescape %4 ? a b 1 same=True",
        "qp a_b=3Dc=3F=5F a b=c clean=FalseTrue",
        // 40 letters and digits, the same after the same seed.
        "boundary alphanumeric=True repeatable=True",
        // Null contents or a null value leave the form URL-encoded and unchanged.
        "refused additions type=application/x-www-form-urlencoded body=a=1",
        // A non-ASCII field name goes as an RFC 2047 word.
        "encoded name=True",
    };
    for (const char* line : expected)
        EXPECT_TRUE(Has(line)) << line << "\n" << PlayedOnce().output;
}

namespace
{
std::vector<std::string> DeviceLines()
{
    return MarkedLines(PlayedOnce().output, "device: ");
}

bool HasDevice(const std::string& line)
{
    const std::vector<std::string> lines = DeviceLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
} // namespace

// Keyboards typed into by input-file records: visible (with our area at the bottom of the 320x480
// view) from the frame after opening; a replaced keyboard reads done with its own text.
TEST(PeripheryPlayer, KeyboardsTakeTheTypedTextAndFinish)
{
    const char* expected[] = {
        "opened text=start active=True done=False visible=False area=0,0,0,0",
        // A yielded keyboard resumes once active, in a later frame.
        "resumed later=True text=start active=True done=False visible=True area=0,264,320,216",
        "typed text=abc active=True done=False visible=True area=0,264,320,216",
        "replaced first text=abc active=False done=True visible=False area=0,0,0,0 second active=True",
        "finished second text=42 active=False done=True visible=False area=0,0,0,0 first text=abc",
        "set text 7 done=True",
        "end",
    };
    for (const char* line : expected)
        EXPECT_TRUE(HasDevice(line)) << line << "\n" << PlayedOnce().output;
}

// A text asset read by a script: its text ends at the first NUL, its bytes keep every byte; an asset
// without a native object raises.
TEST(PeripheryPlayer, TextAssetsGiveTheirTextAndEveryByte)
{
    EXPECT_TRUE(HasDevice("text asset text=[A] string=[A] bytes=3:65,0,66 fresh=NullReferenceException"))
        << PlayedOnce().output;
}

// The location service through its states, fed by input-file records; the reachability never claims a
// carrier network.
TEST(PeripheryPlayer, LocationServiceFollowsItsFixesAndFailures)
{
    const char* expected[] = {
        "reachability known=True location status=Stopped enabled=True last=0,0,0,0,0,0",
        "location setting off=False unset=True",
        "location started status=Initializing",
        "location fix status=Running last=48.8566,2.3522,35,5,10,1700000000.25",
        // The fix after the stop is passed over.
        "location stopped status=Stopped last=48.8566,2.3522,35,5,10,1700000000.25",
        "location failure status=Failed",
    };
    for (const char* line : expected)
        EXPECT_TRUE(HasDevice(line)) << line << "\n" << PlayedOnce().output;
    EXPECT_NE(
        PlayedOnce().output.find("Location service updates are not enabled. Check "
                                 "iPhoneSettings.locationServiceStatus before querying last location.\n"),
        std::string::npos);
}

// A bundle built by the data builder, fetched and used: lookups lower-case the path, a second bundle of the
// same files and data that is not a bundle give null with their message, and an unloaded bundle's files
// load again.
TEST(PeripheryPlayer, AssetBundlesLoadTheirAssetsAndUnload)
{
    const TestWebServer& server = GetTestWebServer();
    const char* expected[] = {
        // Refused at its second file; the first, registered already, is taken back (the next loads).
        "bundle broken null=True",
        // Judged by its first file in name order ("Atlas"), not the one its directory lists first.
        "bundle misnamed null=True",
        "bundle contains=True,False mesh=True as material=True all=4 meshes=1 main=Lander same=True",
        "bundle instantiated=Lander(Clone)",
        "bundle second null=True",
        "bundle plain null=True",
        "bundle cut null=True",
        "bundle corrupt null=True",
        "bundle unloaded prefab gone=True clone kept=True",
        "bundle after unload null=False contains=True",
        "bundle after destroy null=False",
        "bundle async done=True progress=1 asset=Lander type=GameObject",
        "bundle async at once missing=True,1 asset=True paint=True paint loaded=True Lander",
        "bundle async hull=hull main=True asset=True",
    };
    for (const char* line : expected)
        EXPECT_TRUE(Has(line)) << line << "\n" << PlayedOnce().output;
    const std::string& output = PlayedOnce().output;
    EXPECT_NE(
        output.find("The asset bundle '" + server.base +
                    "/ships-again' can't be loaded because another asset bundle with the same files are "
                    "already loaded"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("The asset bundle '" + server.base +
                          "/ships-broken' can't be loaded because it was not built with the right version or "
                          "build target."),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Failed to load asset bundle"), std::string::npos) << output;
    EXPECT_NE(output.find("The quelt3d file is not a valid asset bundle."), std::string::npos) << output;
}

// This platform routes no download through the download cache: a cached request for a URL that serves a
// whole bundle is done at once with its error and no bundle, its coroutine resumes, and the second is the
// same; nothing is downloaded or loaded from the cache, which holds only the earlier run's bundle, the
// expired one having been deleted when the cache was made.
TEST(PeripheryPlayer, CachedRequestsAreRefusedAndTheCacheIsIndexedWhenMade)
{
    const std::string& output = PlayedOnce().output;
    EXPECT_TRUE(Has("cache first at once=True resumed=True error=Caching is not supported on this platform. "
                    "progress=0 bundle null=True bytes null=True cached=False"))
        << output;
    EXPECT_TRUE(Has("cache second at once=True error=Caching is not supported on this platform. bundle "
                    "null=True cached=False"))
        << output;
    const auto count = [&output](const std::string& part)
    {
        size_t n = 0;
        for (size_t at = output.find(part); at != std::string::npos; at = output.find(part, at + 1))
            ++n;
        return n;
    };
    // Reading each request's bundle logs its error; reading the bytes says only the bundle is readable.
    EXPECT_EQ(count("You are trying to load data from a www stream which had the following error when "
                    "downloading.\nCaching is not supported on this platform."),
              2u)
        << output;
    EXPECT_EQ(count("WWWCached data can only be accessed using the assetBundle property!"), 1u) << output;
    EXPECT_EQ(count("starting www download: "), 0u) << output;
    EXPECT_EQ(count("loading from cache: "), 0u) << output;
    std::vector<std::string> bundles;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(CacheFolderOf(GetTestWebServer()), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        if (it->is_directory())
            bundles.push_back(it->path().filename().string());
    EXPECT_EQ(bundles, std::vector<std::string>{"earlier@1"}) << output;
}

// The pointer's messages to the object under it, one line per frame in the order they came, repeated
// frames folded: a press beside the target dragged over it gives it no press, held or release; a press
// on it is held until the release, wherever the pointer has gone. A box on layer 2 stands before the
// target (never hit), and a later camera that clears only depth looks away (its miss keeps the hit).
// A bundle of a streamed scene: no object of the scene is loaded with the bundle; the level loads by
// its name with its shared asset; once the bundle is unloaded, the name no longer loads.
TEST(PeripheryPlayer, AStreamedSceneLoadsByItsName)
{
    const char* expected[] = {
        "scene bundle null=False before=False after=True light early=False",
        "scene loaded light=True mesh=pier level=0",
        "scene unloaded light kept=True loadable=False",
    };
    for (const char* line : expected)
        EXPECT_TRUE(Has(line)) << line << "\n" << PlayedOnce().output;
}

// Generic lists and dictionaries round-trip through a binary formatter with the engine's surrogate
// selector under full AOT; other types get no surrogate.
TEST(PeripheryPlayer, ListsAndDictionariesRoundTripThroughTheSurrogateSelector)
{
    const std::vector<std::string> lines = MarkedLines(PlayedOnce().output, "device: ");
    EXPECT_NE(
        std::find(
            lines.begin(), lines.end(),
            "serialization list=3,1,2 empty=0 dictionary=1,2 count=2 empty dictionary=0 other type=True"),
        lines.end())
        << PlayedOnce().output;
}

// A downloaded WAV becomes a clip once its download is done and is heard; an Ogg Vorbis download is
// refused, by its clip and by the Ogg member, with the message.
TEST(PeripheryPlayer, DownloadedSoundsBecomeClipsThatPlay)
{
    const ProcessResult& run = PlayedOnce();
    const char* expected[] = {
        "audio early ready=False later=True length=1.00 channels=1 frequency=22050 samples=22050",
        "audio ogg clip null=True vorbis null=True",
        "audio playing=True",
    };
    for (const char* line : expected)
        EXPECT_TRUE(Has(line)) << line << "\n" << run.output;
    const std::string refused = "Streaming of 'ogg' on this platform is not supported";
    const size_t first = run.output.find(refused);
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(refused, first + refused.size()), std::string::npos) << run.output;
    const std::vector<std::string> sources = MarkedLines(run.output, "plovex: audio sources playing ");
    ASSERT_FALSE(sources.empty()) << run.output;
    EXPECT_EQ(sources.back(), "1");
    const std::vector<std::string> level = MarkedLines(run.output, "plovex: audio mix level ");
    ASSERT_FALSE(level.empty()) << run.output;
    EXPECT_GT(std::stod(level.back()), 0.005) << run.output;
}

// The box collider under the pointer ("mouse: ") and, through the main camera's GUI layer, the GUI
// texture at the centre of the view ("gui: ") each get the same messages of their own.
TEST(PeripheryPlayer, PointerMessagesFollowThePressAndThePointer)
{
    const std::vector<std::string> expected = {
        "arrive stay", "stay", "press held stay", "held stay", "held leave", "held", "release",
    };
    for (const char* marker : {"mouse: ", "gui: "})
    {
        std::vector<std::string> folded;
        for (const std::string& line : MarkedLines(PlayedOnce().output, marker))
            if (folded.empty() || folded.back() != line)
                folded.push_back(line);
        EXPECT_EQ(folded, expected) << marker << "\n" << PlayedOnce().output;
    }
}

// Messages from the host page reach the object at their path with their value converted; a missing
// object or method is reported and the next message still arrives.
TEST(PeripheryPlayer, PageMessagesReachTheirObjectOrAreReported)
{
    const std::vector<std::string> expected = {
        "number 7",
        "scale 2.5",
        "text [hello  page] True",
        "nothing",
        "boxed System.Int32",
        // The receiver that destroys its object: once, and the message after it still arrives.
        "destroying Doomed",
        "destroyed",
        "number 8",
    };
    EXPECT_EQ(MarkedLines(PlayedOnce().output, "page: "), expected) << PlayedOnce().output;
    const std::string& output = PlayedOnce().output;
    EXPECT_NE(output.find("SendMessage: object Missing not found!"), std::string::npos) << output;
    EXPECT_NE(output.find("SendMessage: object Doomed not found!"), std::string::npos) << output;
    EXPECT_NE(output.find("SendMessage: object Target does not have receiver for function NoSuchMethod!"),
              std::string::npos)
        << output;
}

namespace
{
// The first folder of PATH holding an executable of that name, or empty.
std::string FindProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= folders.size())
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return std::string();
}
} // namespace

// The same bundle in a real window under Xvfb, recorded: xdotool's keys reach the open keyboard (Backspace
// takes the opening text away, typed letters append, Return ends the single-line second keyboard), and the
// record holds the keyboard's text after each key and its done. The requests go to a closed port.
TEST(PeripheryWindow, KeysReachTheOpenKeyboardAndAreRecorded)
{
    const std::string xvfbRun = FindProgramOnPath("xvfb-run");
    if (xvfbRun.empty() || FindProgramOnPath("xdotool").empty())
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("periphery-window-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string recorded = (folder / "recorded.txt").string();
    const std::string log = (folder / "plovex.txt").string();
    const std::string closed = "http://127.0.0.1:9";
    // The player's output goes to a file the script watches: each key waits for the keyboard it is for.
    const std::string script = "QUELT_WEB_BASE=" + closed + " QUELT_WEB_OTHER=" + closed +
                               " QUELT_WEB_CLOSED=" + closed + " no_proxy='*' \"$1\" --record '" + recorded +
                               "' --frames 3000 --bundle '" + QUELT_PERIPHERY_BUNDLE + "' > '" + log +
                               "' 2>&1 & pid=$!\n"
                               "until grep -q 'device: opened' '" +
                               log +
                               "'; do sleep 0.1; done\n"
                               "w=$(xdotool search --sync --name plovex | head -1)\n"
                               "xdotool windowfocus --sync $w; sleep 0.3\n"
                               "xdotool key --delay 40 BackSpace BackSpace BackSpace BackSpace BackSpace; "
                               "xdotool type --delay 40 abc\n"
                               "until grep -q 'device: replaced first' '" +
                               log +
                               "'; do sleep 0.1; done\n"
                               "xdotool type --delay 40 42; xdotool key Return\n"
                               "until grep -q 'device: finished second' '" +
                               log +
                               "'; do sleep 0.1; done\n"
                               "kill $pid; wait $pid; cat '" +
                               log + "'\n";
    const std::string firstDisplay = std::to_string(200 + getpid() % 4000);
    const ProcessResult run =
        RunProgram("timeout",
                   {"150", xvfbRun, "-a", "-n", firstDisplay, "-s", "-screen 0 640x480x24 -nolisten tcp",
                    "sh", "-c", script, "drive", QUELT_PLOVEX},
                   {"ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0", "SDL_VIDEODRIVER=x11",
                    "GALLIUM_DRIVER=llvmpipe", "LIBGL_ALWAYS_SOFTWARE=1"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = MarkedLines(run.output, "device: ");
    auto has = [&lines](const std::string& prefix)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("typed text=abc active=True")) << run.output;
    EXPECT_TRUE(has("finished second text=42 active=False done=True")) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;

    std::ifstream in(recorded);
    std::vector<std::string> keyboard;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("keyboard ", 0) == 0)
            keyboard.push_back(line);
    const std::vector<std::string> expected{"keyboard text star", "keyboard text sta", "keyboard text st",
                                            "keyboard text s",    "keyboard text ",    "keyboard text a",
                                            "keyboard text ab",   "keyboard text abc", "keyboard text 4",
                                            "keyboard text 42",   "keyboard done"};
    EXPECT_EQ(keyboard, expected);
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}
