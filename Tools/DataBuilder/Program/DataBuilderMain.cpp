// quelt-databuilder PROJECT.json OUTPUT_FOLDER [--managed DIR] [--generated DIR]
// Builds every serialized file that the project description lists into the output folder (normally the
// game's Data folder). A project with script objects needs the managed assemblies: DIR is a folder named
// Managed (QueltEngine.dll, the class libraries, the script assemblies and their AOT images), by default
// OUTPUT_FOLDER/Managed when it exists. Exit status 0 when all files were written, 1 when the build
// failed (each problem on its own line on standard error; no file written), 2 for a wrong command line.
// --generated DIR: project paths that the project folder lacks are looked for there (files the build
// makes from the project's own scripts).
#include "Tools/DataBuilder/BuilderStartup.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/ScriptBuilder.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> positional;
    DataBuildOptions options;
    bool valid = true;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--managed") == 0 && i + 1 < argc && argv[i + 1][0] != '\0')
            options.managedFolder = argv[++i];
        else if (std::strcmp(argv[i], "--generated") == 0 && i + 1 < argc && argv[i + 1][0] != '\0')
            options.generatedFolder = argv[++i];
        else if (argv[i][0] == '-' && argv[i][1] == '-')
            valid = false;
        else
            positional.push_back(argv[i]);
    }
    if (!valid || positional.size() != 2)
    {
        std::fprintf(
            stderr,
            "usage: quelt-databuilder PROJECT.json OUTPUT_FOLDER [--managed DIR] [--generated DIR]\n");
        return 2;
    }
    InitializeDataBuilderEngine();
    const DataBuildResult result = BuildDataFolder(positional[0], positional[1], options);
    StopBuilderScriptingRuntime();
    for (const std::string& error : result.errors)
        std::fprintf(stderr, "error: %s\n", error.c_str());
    if (!result.succeeded)
    {
        std::fprintf(stderr, "quelt-databuilder: build failed (%zu error%s); no file was written\n",
                     result.errors.size(), result.errors.size() == 1 ? "" : "s");
        return 1;
    }
    std::printf("quelt-databuilder: wrote %zu files (%zu objects) to %s\n", result.files.size(),
                result.objectCount, positional[1].c_str());
    return 0;
}
