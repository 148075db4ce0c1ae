/*
 * Turns a project description into a bundle folder on disk and runs the player on it as a child
 * process. BuildTestBundle has two routes: with a managed folder set it runs the builder program,
 * otherwise it builds in this process, which first needs the engine's class registry started. Both
 * routes fill the bundle's Data folder, and the links to the built game's data are added last.
 */
#include "tests/Player/PlayerTestSupport.h"

#include "Runtime/Misc/PreloadManager.h"
#include "Tools/DataBuilder/BuilderStartup.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

IMPLEMENT_CLASS(RecordingPhysics)
IMPLEMENT_OBJECT_SERIALIZE(RecordingPhysics)

namespace
{
void RegisterPlayerTestClasses()
{
    // The settings and camera classes are the builder's own.
    RegisterMiscLoadingClasses();
    RegisterClass_RecordingPhysics();
}
} // namespace

void StartPlayerTestEngine()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    InitializeDataBuilderEngine(&RegisterPlayerTestClasses);
}

std::string BuildTestBundle(const std::string& name, const std::string& projectText,
                            const std::string& projectFolder, const DataBuildOptions& options)
{
    namespace fs = std::filesystem;
    const fs::path bundle = fs::path(QUELT_TEST_SCRATCH) / name;
    const fs::path data = bundle / "Data";
    // Deletes what an earlier run left, including the links themselves but not the folders they
    // point to. The link calls below throw when their path already exists, so the bundle has to
    // start empty.
    fs::remove_all(bundle);
    fs::create_directories(data);
    if (!options.managedFolder.empty())
    {
        const fs::path project = bundle / (name + ".json");
        std::ofstream(project) << projectText;
        std::vector<std::string> arguments{project.string(), data.string(), "--managed",
                                           options.managedFolder};
        if (!projectFolder.empty())
            arguments.insert(arguments.end(), {"--generated", projectFolder});
        const ProcessResult built = RunRuntimeHost(QUELT_DATABUILDER, arguments);
        if (built.status != 0)
        {
            // ADD_FAILURE does not leave the function, so the empty string tells the caller to
            // stop. The ASSERT macros cannot be used here because the function returns a value.
            ADD_FAILURE() << "the test data did not build:\n" << built.output;
            return std::string();
        }
    }
    else
    {
        StartPlayerTestEngine();
        const DataBuildResult result = BuildData(projectText, name + ".json", projectFolder, options);
        if (!result.succeeded)
        {
            std::string errors;
            for (const std::string& error : result.errors)
                errors += error + "\n";
            ADD_FAILURE() << "the test data did not build:\n" << errors;
            return std::string();
        }
        for (const BuiltDataFile& file : result.files)
        {
            std::ofstream out(data / file.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.bytes.data()),
                      static_cast<std::streamsize>(file.bytes.size()));
        }
    }
    const fs::path built(QUELT_DATA_FOLDER);
    fs::create_directory_symlink(built / "Managed", data / "Managed");
    // A resources file written by the build is kept; the link only fills the gap when there is
    // none.
    if (!fs::exists(data / "quelt default resources") && fs::exists(built / "quelt default resources"))
        fs::create_symlink(built / "quelt default resources", data / "quelt default resources");
    return bundle.string();
}

ProcessResult RunPlovex(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment)
{
    return RunRuntimeHost(QUELT_PLOVEX, arguments, environment);
}
