// What the script manager reads of assembly files and their ahead-of-time images before the runtime sees
// them: real files of this build read cleanly, damaged ones are refused without reading past their bytes
// (the memory-safety part runs under ASan with the rest of the suite).
#include "Runtime/Mono/AotImageFile.h"
#include "Runtime/Mono/AssemblyFileCheck.h"
#include "Runtime/Mono/ManagedAssemblyFile.h"
#include "Runtime/Utilities/File.h"
#include "tests/Support/AotImageBytes.h"
#include "tests/Support/ManagedAssemblyBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
const std::string kManaged = QUELT_TEST_MANAGED_DIR;
const std::string kScripts = kManaged + "/QueltMonoHostScripts.dll";

std::string Bytes(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(ReadStringFromFile(&bytes, path)) << path;
    return bytes;
}
} // namespace

TEST(AssemblyFiles, NamesFromDataFilesArePlainFileNames)
{
    const struct
    {
        std::string name;
        bool plain;
    } cases[] = {
        {"Assembly-CSharp.dll", true},
        {"QueltEngine.dll", true},
        {"odd name.dll", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../y.dll", false},
        {"sub/y.dll", false},
        {"/tmp/y.dll", false},
        {"a\\y.dll", false},
        {std::string("y\0.dll", 6), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainAssemblyFileName(c.name), c.plain) << c.name;
}

// Every assembly of the managed folder (the class libraries, the engine's, the fixture's) reads with its
// references, and its image recorded the same module ID.
TEST(AssemblyFiles, TheBuildsAssembliesAndImagesReadAndMatch)
{
    int assemblies = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kManaged))
    {
        if (entry.path().extension() != ".dll")
            continue;
        ++assemblies;
        const std::string path = fs::canonical(entry.path()).string();
        ManagedAssemblyInfo info;
        std::string problem;
        ASSERT_TRUE(ReadManagedAssembly(Bytes(path), info, problem)) << path << ": " << problem;
        EXPECT_EQ(info.moduleVersionID.size(), 36u) << path;
        if (entry.path().filename() != "mscorlib.dll")
        {
            EXPECT_NE(std::find(info.references.begin(), info.references.end(), "mscorlib"),
                      info.references.end())
                << path;
        }
        std::string recorded;
        ASSERT_TRUE(ReadAotImage(path + ".so", recorded, problem)) << path << ".so: " << problem;
        EXPECT_EQ(recorded, info.moduleVersionID) << path;
    }
    EXPECT_GE(assemblies, 9);

    ManagedAssemblyInfo scripts;
    std::string problem;
    ASSERT_TRUE(ReadManagedAssembly(Bytes(kScripts), scripts, problem)) << problem;
    EXPECT_NE(std::find(scripts.references.begin(), scripts.references.end(), "QueltEngine"),
              scripts.references.end());
    EXPECT_TRUE(AssemblyFileCheck({kManaged}, true).Check(kScripts, Bytes(kScripts)).empty());
}

// Cut anywhere, the assembly is refused; with any one byte changed it is refused or read, never read
// past its end. Cut anywhere, the image is refused.
TEST(AssemblyFiles, EveryTruncationIsRefusedAndNoChangedByteReadsOutsideTheFile)
{
    const std::string original = Bytes(kScripts);
    ASSERT_FALSE(original.empty());
    ManagedAssemblyInfo info;
    std::string problem;
    for (size_t length = 0; length < original.size(); ++length)
        ASSERT_FALSE(ReadManagedAssembly(original.substr(0, length), info, problem)) << length;
    size_t refused = 0;
    for (size_t at = 0; at < original.size(); ++at)
    {
        std::string changed = original;
        changed[at] = static_cast<char>(changed[at] ^ 0x41);
        refused += ReadManagedAssembly(changed, info, problem) ? 0 : 1;
    }
    EXPECT_GT(refused, 0u);

    const std::string image = Bytes(kScripts + ".so");
    const std::string cut = std::string(QUELT_TEST_DATA_DIR) + "/cut-image.so";
    for (size_t part = 0; part < 16; ++part)
    {
        const size_t length = image.size() * part / 16;
        ASSERT_TRUE(WriteBytesToFile(image.data(), static_cast<int>(length), cut));
        std::string recorded;
        EXPECT_FALSE(ReadAotImage(cut, recorded, problem)) << length;
    }
    const std::string text(4096, 'x');
    ASSERT_TRUE(WriteBytesToFile(text.data(), static_cast<int>(text.size()), cut));
    std::string recorded;
    EXPECT_FALSE(ReadAotImage(cut, recorded, problem));
    EXPECT_EQ(problem, "it is no ELF shared object");
    DeleteFileOrDirectory(cut);
}

// One entry of a table that the loader or the runtime follows, damaged in a copy of a real image: each is
// refused before the runtime would map the image, with the table named.
TEST(AssemblyFiles, DamagedSymbolAndRelocationTablesOfAnImageAreRefused)
{
    using AotImageBytes::Damage;
    const std::string image = Bytes(kScripts + ".so");
    ASSERT_FALSE(image.empty());
    const struct
    {
        Damage damage;
        const char* problem;
    } cases[] = {
        {Damage::kRelocationOffset, "its relocation table is damaged (entry 0 of section "},
        {Damage::kRelocationSymbol, "its relocation table is damaged (entry 0 of section "},
        {Damage::kRelativeAddend, "its relocation table is damaged (entry 0 of section "},
        {Damage::kDynamicSymbolName, "its symbol table is damaged (symbol "},
        {Damage::kSymbolSection, "its symbol table is damaged (symbol "},
        {Damage::kSymbolEntrySize, "its dynamic section is damaged (its symbol table)"},
    };
    const std::string damaged = std::string(QUELT_TEST_DATA_DIR) + "/damaged-image.so";
    for (const auto& c : cases)
    {
        std::string bytes = image;
        ASSERT_TRUE(AotImageBytes::Apply(bytes, c.damage)) << c.problem;
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), static_cast<int>(bytes.size()), damaged));
        std::string recorded;
        std::string problem;
        EXPECT_FALSE(ReadAotImage(damaged, recorded, problem)) << c.problem;
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
    DeleteFileOrDirectory(damaged);
}

// Damage that passes the bounds of every heap and table but that the runtime follows into a crash: a type
// reference's resolution scope with the tag of an assembly reference and no row (read as the row before
// the first), a type reference nested in itself (followed without end), and a method or field signature
// index that names another kind of signature (decoded as if it were its own).
TEST(AssemblyFiles, ReferencesAndSignaturesTheRuntimeWouldFollowIntoACrashAreRefused)
{
    namespace bytes = ManagedAssemblyBytes;
    const std::string original = Bytes(kScripts);
    ASSERT_NE(bytes::SmallTableRowOffset(original, bytes::kMethodDef, 0), 0u)
        << "the fixture grew past 2-byte indexes";
    ASSERT_NE(bytes::SmallTableRowOffset(original, bytes::kField, 0), 0u);
    uint32_t assemblyScoped = 0;
    while (bytes::U16(original, bytes::SmallTableRowOffset(original, bytes::kTypeRef, assemblyScoped)) % 4 !=
           2)
        ASSERT_NE(bytes::SmallTableRowOffset(original, bytes::kTypeRef, ++assemblyScoped), 0u);
    const size_t scope = bytes::SmallTableRowOffset(original, bytes::kTypeRef, assemblyScoped);
    const size_t methodSignature =
        bytes::SmallTableRowOffset(original, bytes::kMethodDef, 0) + bytes::kMethodSignature;
    const size_t fieldSignature =
        bytes::SmallTableRowOffset(original, bytes::kField, 0) + bytes::kFieldSignature;
    const std::string typeRefRow =
        "row " + std::to_string(assemblyScoped + 1) + " of its metadata table 0x01";
    const struct
    {
        const char* name;
        size_t at;
        uint16_t value;
        std::string expected;
    } cases[] = {
        {"scope tag without a row", scope, 2, typeRefRow + " points outside its heap or table"},
        {"type reference nested in itself", scope, static_cast<uint16_t>(((assemblyScoped + 1) << 2) | 3),
         typeRefRow + " is nested in itself"},
        {"method signature of a field", methodSignature, bytes::U16(original, fieldSignature),
         "the signature of row 1 of its metadata table 0x06 is damaged"},
        {"field signature of a method", fieldSignature, bytes::U16(original, methodSignature),
         "the signature of row 1 of its metadata table 0x04 is damaged"},
    };
    for (const auto& c : cases)
    {
        std::string damaged = original;
        bytes::SetU16(damaged, c.at, c.value);
        ManagedAssemblyInfo info;
        std::string problem;
        EXPECT_FALSE(ReadManagedAssembly(damaged, info, problem)) << c.name;
        EXPECT_EQ(problem, c.expected) << c.name;
    }
}

// The checks' view of a file holds exactly its bytes; an empty file is no bytes, and what is no readable
// file does not read.
TEST(AssemblyFiles, AFilesViewForTheChecksHoldsItsBytes)
{
    const fs::path folder = fs::path(QUELT_TEST_DATA_DIR) / "file-views";
    fs::remove_all(folder);
    fs::create_directories(folder / "a-folder.dll");
    ASSERT_TRUE(WriteBytesToFile("", 0, (folder / "empty.dll").string()));
    AssemblyFileBytes view;
    for (const std::string& path : {kScripts, kManaged + "/mscorlib.dll"})
    {
        ASSERT_TRUE(view.Read(path)) << path;
        EXPECT_EQ(std::string(view.Data(), view.Size()), Bytes(path)) << path;
    }
    ASSERT_TRUE(view.Read((folder / "empty.dll").string()));
    EXPECT_EQ(view.Size(), 0u);
    for (const char* name : {"a-folder.dll", "missing.dll"})
    {
        EXPECT_FALSE(view.Read((folder / name).string())) << name;
        EXPECT_EQ(view.Size(), 0u) << name;
    }
    // An empty file where a reference is looked for is a damaged assembly, not a usable one.
    fs::remove_all(folder / "a-folder.dll");
    fs::copy_file(folder / "empty.dll", folder / "mscorlib.dll");
    fs::rename(folder / "empty.dll", folder / "QueltEngine.dll");
    const std::string problem = AssemblyFileCheck({folder.string()}, false).Check(kScripts, Bytes(kScripts));
    EXPECT_NE(problem.find(".dll is damaged: it is no PE image"), std::string::npos) << problem;
    fs::remove_all(folder);
}

// A reference the search folders lack is named with the assembly that needs it.
TEST(AssemblyFiles, AMissingReferenceIsNamedWithItsReferrer)
{
    const std::string empty = std::string(QUELT_TEST_DATA_DIR) + "/no-references";
    fs::create_directories(empty);
    const std::string problem = AssemblyFileCheck({empty}, false).Check(kScripts, Bytes(kScripts));
    EXPECT_NE(problem.find("QueltMonoHostScripts.dll references "), std::string::npos) << problem;
    EXPECT_NE(problem.find(", which is missing (no "), std::string::npos) << problem;
    fs::remove_all(empty);
}

// Every class library the build ships is checked wherever it lies in the closure of what an assembly
// references, not only where it is referenced directly (the runtime aborts on any of them). The root is
// Mono.Security, which references only mscorlib and System: the others lie behind System, and
// System.Security behind System.Configuration. Each library in turn has no image, is missing or is cut in
// half in a folder that holds the rest unchanged, and the check names it.
TEST(AssemblyFiles, ALibraryAnywhereInTheClosureIsNamedWhenItsImageIsMissingOrItIsMissingOrDamaged)
{
    std::vector<std::string> libraries;
    for (const fs::directory_entry& entry : fs::directory_iterator(kManaged))
    {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() == ".dll" && name != "QueltEngine" && name != "QueltMonoHostScripts")
            libraries.push_back(name);
    }
    std::sort(libraries.begin(), libraries.end());
    ASSERT_GE(libraries.size(), 8u);

    enum class Damage
    {
        None,
        NoImage,
        Missing,
        CutInHalf
    };
    const fs::path folder = fs::path(QUELT_TEST_DATA_DIR) / "closure";
    // The folder with every library linked to the build's files (their images lie beside those), except
    // `damaged`, which gets its own file or none.
    auto makeFolder = [&](const std::string& damaged, Damage damage)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const std::string& name : libraries)
        {
            const fs::path real = fs::canonical(fs::path(kManaged) / (name + ".dll"));
            const fs::path copy = folder / (name + ".dll");
            if (name != damaged || damage == Damage::None)
            {
                fs::create_symlink(real, copy);
                fs::create_symlink(fs::path(real.string() + ".so"), fs::path(copy.string() + ".so"));
            }
            else if (damage == Damage::NoImage)
                fs::copy_file(real, copy);
            else if (damage == Damage::CutInHalf)
            {
                const std::string bytes = Bytes(real.string());
                ASSERT_TRUE(
                    WriteBytesToFile(bytes.data(), static_cast<int>(bytes.size() / 2), copy.string()));
            }
        }
    };
    auto check = [&](const std::string& root)
    {
        const std::string path = (folder / (root + ".dll")).string();
        return AssemblyFileCheck({folder.string()}, true).Check(path, Bytes(path));
    };

    for (const char* root : {"Mono.Security", "System.Core"})
    {
        makeFolder("", Damage::None);
        EXPECT_EQ(check(root), "") << root;
    }
    for (const std::string& library : libraries)
    {
        // The root itself is no library behind it: System.Core also reaches Mono.Security through System.
        const std::string root = library == "Mono.Security" ? "System.Core" : "Mono.Security";
        const struct
        {
            Damage damage;
            std::string expected;
        } forms[] = {
            {Damage::NoImage, library + ".dll has no ahead-of-time compiled image"},
            {Damage::Missing, "references " + library + ", which is missing (no " + library + ".dll in "},
            {Damage::CutInHalf, library + ".dll is damaged: "},
        };
        for (const auto& form : forms)
        {
            SCOPED_TRACE(library + " (" + form.expected + ")");
            makeFolder(library, form.damage);
            if (HasFatalFailure())
                return;
            const std::string problem = check(root);
            EXPECT_NE(problem.find(form.expected), std::string::npos) << problem;
        }
    }
    fs::remove_all(folder);
}
