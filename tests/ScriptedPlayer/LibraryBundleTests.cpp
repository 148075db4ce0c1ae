// plovex plays the bundle that tests/ScriptedPlayer/libraries.json describes: a script that uses the class
// libraries and throws on a thread of its own. Copies of that bundle with one file damaged, missing or
// patched (an ahead-of-time image's relocation or symbol table among them) each stop the player with
// status 1 and a line naming the file; a level patched to reference a
// file outside the data folder plays with that reference missing, and a script method naming a type the
// engine assembly lacks is left out.
#include "PlovexRun.h"
#include "tests/Support/AotImageBytes.h"
#include "tests/Support/ManagedAssemblyBytes.h"
#include "tests/Support/TextSearch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kLibrariesFrames = 3;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

// A scratch copy of the libraries bundle: mainData is a file of its own (the cases patch it), everything
// else links to the built bundle's files (to the files themselves, not to links).
fs::path CopyOfTheBundle(const std::string& name)
{
    const fs::path source = fs::path(QUELT_LIBRARIES_BUNDLE) / "Data";
    const fs::path bundle = fs::path(QUELT_TEST_SCRATCH) / ("libraries-" + name);
    fs::remove_all(bundle);
    fs::create_directories(bundle / "Data" / "Managed");
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
        if (entry.path().filename() != "Managed" && entry.path().filename() != "mainData")
            fs::create_symlink(fs::canonical(entry.path()), bundle / "Data" / entry.path().filename());
    fs::copy_file(source / "mainData", bundle / "Data" / "mainData");
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "Managed"))
        fs::create_symlink(fs::canonical(entry.path()),
                           bundle / "Data" / "Managed" / entry.path().filename());
    return bundle;
}

// Replaces every `from` in the file by `to`, of the same length, so the file's layout stays.
void Patch(const fs::path& path, const std::string& from, const std::string& to)
{
    ASSERT_EQ(from.size(), to.size());
    std::string bytes = ReadBytes(path);
    size_t replaced = 0;
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
    {
        bytes.replace(at, from.size(), to);
        ++replaced;
    }
    ASSERT_GT(replaced, 0u) << from << " is not in " << path;
    WriteBytes(path, bytes);
}

using ManagedAssemblyBytes::TableStreamOffset;

// Flips one bit of the managed file: `where` picks the byte from the file's bytes.
void FlipBit(const fs::path& path, const std::function<size_t(const std::string&)>& where, uint8_t bit)
{
    std::string bytes = ReadBytes(path);
    const size_t at = where(bytes);
    ASSERT_GT(at, 0u);
    ASSERT_LT(at, bytes.size());
    bytes[at] = static_cast<char>(bytes[at] ^ bit);
    WriteBytes(path, bytes);
}

void DamageImage(const fs::path& path, AotImageBytes::Damage damage)
{
    std::string bytes = ReadBytes(path);
    ASSERT_TRUE(AotImageBytes::Apply(bytes, damage));
    WriteBytes(path, bytes);
}

void Truncate(const fs::path& path, double keep)
{
    const std::string bytes = ReadBytes(path);
    WriteBytes(path, bytes.substr(0, static_cast<size_t>(bytes.size() * keep)));
}

// Makes the managed file a copy of its own (it is a link to the built one).
fs::path OwnCopy(const fs::path& bundle, const std::string& file)
{
    const fs::path path = bundle / "Data" / "Managed" / file;
    const std::string bytes = ReadBytes(path);
    WriteBytes(path, bytes);
    return path;
}

const ProcessResult& LibrariesRun()
{
    static const ProcessResult run = RunPlovex(QUELT_LIBRARIES_BUNDLE, kLibrariesFrames);
    return run;
}
} // namespace

TEST(ClassLibraries, AScriptUsesCollectionsRegexXmlAndLinqAndOutlivesAnExceptionOnItsThread)
{
    const ProcessResult& run = LibrariesRun();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> expected = {
        "queue first 1", "collections 3 a,b 2", "regex 3 a#b#", "xml 1 ada", "linq 3,5,8 17",
        "thread joined", "shared SharedShape",  "frame 1",      "frame 2",   "frame 3",
    };
    EXPECT_EQ(MarkedLines(run.output, "libraries: "), expected) << run.output;
    // The runtime printed the exception that ended the script's thread.
    EXPECT_TRUE(Contains(run.output, "thrown on a script thread")) << run.output;
}

// Each form stops the player at start-up, before a script runs, with status 1 and a line naming the file;
// none reaches an abort inside the runtime.
TEST(DamagedBundles, EachDamagedOrMissingManagedFileStopsThePlayerWithStatusOneAndItsName)
{
    if (!fs::exists(fs::path(QUELT_LIBRARIES_BUNDLE) / "Data" / "Managed" / "Assembly-CSharp.dll.so"))
        GTEST_SKIP() << "the managed build makes no ahead-of-time images";
    const struct
    {
        const char* name;
        std::function<void(const fs::path& bundle)> damage;
        std::string expected;
    } cases[] = {
        {"truncated-assembly", [](const fs::path& b) { Truncate(OwnCopy(b, "Assembly-CSharp.dll"), 0.5); },
         "The assembly Managed/Assembly-CSharp.dll is damaged"},
        // The high byte of the module table's row count: the tables no longer fit their stream.
        {"flipped-row-count",
         [](const fs::path& b)
         {
             FlipBit(
                 OwnCopy(b, "Assembly-CSharp.dll"),
                 [](const std::string& s) { return TableStreamOffset(s) + 24 + 3; }, 0x10);
         },
         "The assembly Managed/Assembly-CSharp.dll is damaged: its metadata table 0x00 lies outside"},
        // The name of the table stream ("#~" reads "3~"): the metadata has no tables.
        {"flipped-stream-name",
         [](const fs::path& b)
         {
             FlipBit(
                 OwnCopy(b, "Assembly-CSharp.dll"),
                 [](const std::string& s) { return s.find(std::string("#~\0\0", 4)); }, 0x10);
         },
         "The assembly Managed/Assembly-CSharp.dll is damaged: its metadata has no table stream"},
        // The first method's signature index names the first field's signature: the runtime decoded it
        // as a method's and crashed.
        {"method-signature-of-a-field",
         [](const fs::path& b)
         {
             namespace bytes = ManagedAssemblyBytes;
             const fs::path path = OwnCopy(b, "Assembly-CSharp.dll");
             std::string assembly = ReadBytes(path);
             const size_t method = bytes::SmallTableRowOffset(assembly, bytes::kMethodDef, 0);
             const size_t field = bytes::SmallTableRowOffset(assembly, bytes::kField, 0);
             ASSERT_TRUE(method != 0 && field != 0);
             bytes::SetU16(assembly, method + bytes::kMethodSignature,
                           bytes::U16(assembly, field + bytes::kFieldSignature));
             WriteBytes(path, assembly);
         },
         "The assembly Managed/Assembly-CSharp.dll is damaged: the signature of row 1 of its metadata table "
         "0x06 "
         "is damaged"},
        {"truncated-image", [](const fs::path& b) { Truncate(OwnCopy(b, "Assembly-CSharp.dll.so"), 0.6); },
         "The ahead-of-time compiled image Managed/Assembly-CSharp.dll.so is damaged"},
        // Entries the loader and the runtime follow, flipped: a relocation that would write outside the
        // image, and the name of the symbol the runtime looks the image's tables up by.
        {"image-relocation-outside",
         [](const fs::path& b)
         { DamageImage(OwnCopy(b, "Assembly-CSharp.dll.so"), AotImageBytes::Damage::kRelocationOffset); },
         "The ahead-of-time compiled image Managed/Assembly-CSharp.dll.so is damaged: its relocation table "
         "is "
         "damaged"},
        {"image-symbol-name",
         [](const fs::path& b)
         { DamageImage(OwnCopy(b, "Assembly-CSharp.dll.so"), AotImageBytes::Damage::kDynamicSymbolName); },
         "The ahead-of-time compiled image Managed/Assembly-CSharp.dll.so is damaged: its symbol table is "
         "damaged"},
        {"image-of-another-assembly",
         [](const fs::path& b)
         {
             fs::remove(b / "Data" / "Managed" / "Assembly-CSharp.dll.so");
             fs::copy_file(QUELT_OTHER_AOT_IMAGE, b / "Data" / "Managed" / "Assembly-CSharp.dll.so");
         },
         "The ahead-of-time compiled image Managed/Assembly-CSharp.dll.so was compiled from another build of "
         "Managed/Assembly-CSharp.dll"},
        {"missing-game-assembly",
         [](const fs::path& b)
         {
             for (const char* file :
                  {"Assembly-CSharp.dll", "Assembly-CSharp.dll.so", "Assembly-CSharp.dll.mdb"})
                 fs::remove(b / "Data" / "Managed" / file);
         },
         "The script QueltScriptedPlayerTest.LibraryProbe needs the assembly Managed/Assembly-CSharp.dll, "
         "which "
         "is missing"},
        {"missing-engine-assembly",
         [](const fs::path& b) { fs::remove(b / "Data" / "Managed" / "QueltEngine.dll"); },
         "The assembly Managed/QueltEngine.dll is missing"},
        {"garbage-engine-assembly",
         [](const fs::path& b)
         { WriteBytes(b / "Data" / "Managed" / "QueltEngine.dll", std::string(4096, 'x')); },
         "The assembly Managed/QueltEngine.dll is damaged: it is no PE image"},
        // A class library that the script references, shipped without its image.
        {"class-library-without-image",
         [](const fs::path& b)
         {
             OwnCopy(b, "System.Xml.dll");
             fs::remove(b / "Data" / "Managed" / "System.Xml.dll.so");
         },
         "The assembly Managed/System.Xml.dll has no ahead-of-time compiled image"},
        {"core-library-without-image",
         [](const fs::path& b)
         {
             OwnCopy(b, "mscorlib.dll");
             fs::remove(b / "Data" / "Managed" / "mscorlib.dll.so");
         },
         "mscorlib.dll has no ahead-of-time compiled image"},
        // The script manager's name climbs out of Managed to a copy of the real assembly.
        {"assembly-name-outside-managed",
         [](const fs::path& b)
         {
             fs::create_directories(b / "outside");
             for (const char* suffix : {"", ".so"})
                 fs::copy_file(b / "Data" / "Managed" / ("Assembly-CSharp.dll" + std::string(suffix)),
                               b / "outside" / ("y.dll" + std::string(suffix)));
             Patch(b / "Data" / "mainData", "Assembly-CSharp.dll", "../../outside/y.dll");
         },
         "The script manager's assembly name \"../../outside/y.dll\" is no plain file name in the Managed "
         "folder"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path bundle = CopyOfTheBundle(c.name);
        c.damage(bundle);
        if (HasFatalFailure())
            return;
        const ProcessResult run = RunPlovex(bundle.string(), kLibrariesFrames);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(Contains(run.output, c.expected)) << run.output;
        EXPECT_TRUE(MarkedLines(run.output, "libraries: ").empty()) << run.output;
        EXPECT_FALSE(Contains(run.output, "Native Crash Reporting")) << run.output;
        if (!HasFailure())
            fs::remove_all(bundle);
    }
}

// The script assembly names an engine type that the engine assembly lacks (as when it was compiled against
// another build's): the one method whose signature names it cannot be loaded and is left out, with the
// runtime's line naming it, and the script plays on.
TEST(DamagedBundles, AScriptMethodNamingATypeTheEngineAssemblyLacksIsLeftOut)
{
    const fs::path bundle = CopyOfTheBundle("type-the-engine-lacks");
    // The type reference's own name only ("OnCollisionEnter" keeps its name).
    Patch(OwnCopy(bundle, "Assembly-CSharp.dll"), std::string("\0Collision\0", 11),
          std::string("\0Collisiom\0", 11));
    if (HasFatalFailure())
        return;
    const ProcessResult run = RunPlovex(bundle.string(), kLibrariesFrames);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = MarkedLines(run.output, "libraries: ");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "frame 3"), lines.end()) << run.output;
    EXPECT_TRUE(Contains(run.output,
                         "Could not load signature of QueltScriptedPlayerTest.LibraryProbe:OnCollisionEnter"))
        << run.output;
    if (!HasFailure())
        fs::remove_all(bundle);
}

// mainData's reference into sharedassets0.assets, patched to an absolute path where a copy of that file
// lies: the player keeps to the data folder, so the script's mesh is missing, with one line naming it.
TEST(DamagedBundles, AReferenceToAFileOutsideTheDataFolderIsMissing)
{
    const std::string shared = "sharedassets0.assets";
    char outside[32];
    std::snprintf(outside, sizeof(outside), "/tmp/quelt-ref-%05d", static_cast<int>(getpid() % 100000));
    ASSERT_EQ(std::strlen(outside), shared.size());
    const fs::path bundle = CopyOfTheBundle("reference-outside");
    fs::remove(outside);
    fs::copy_file(bundle / "Data" / shared, outside);
    Patch(bundle / "Data" / "mainData", shared, outside);

    const ProcessResult run = RunPlovex(bundle.string(), kLibrariesFrames);
    fs::remove(outside);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = MarkedLines(run.output, "libraries: ");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "shared missing"), lines.end()) << run.output;
    EXPECT_TRUE(Contains(run.output, "references the file \"" + std::string(outside) +
                                         "\", which is not inside the data folder"))
        << run.output;
    if (!HasFailure())
        fs::remove_all(bundle);
}
