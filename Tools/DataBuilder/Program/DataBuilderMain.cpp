// quelt-databuilder PROJECT.json OUTPUT_FOLDER
// Builds every serialized file that the project description lists into the output folder (normally the
// game's Data folder). Exit status 0 when all files were written, 1 when the build failed (each problem
// on its own line on standard error; no file written), 2 for a wrong command line.
#include "Tools/DataBuilder/BuilderStartup.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--help") == 0)
    {
        std::fprintf(stderr, "usage: quelt-databuilder PROJECT.json OUTPUT_FOLDER\n");
        return 2;
    }
    InitializeDataBuilderEngine();
    const DataBuildResult result = BuildDataFolder(argv[1], argv[2]);
    for (const std::string& error : result.errors)
        std::fprintf(stderr, "error: %s\n", error.c_str());
    if (!result.succeeded)
    {
        std::fprintf(stderr, "quelt-databuilder: build failed (%zu error%s); no file was written\n",
                     result.errors.size(), result.errors.size() == 1 ? "" : "s");
        return 1;
    }
    std::printf("quelt-databuilder: wrote %zu files (%zu objects) to %s\n", result.files.size(),
                result.objectCount, argv[2]);
    return 0;
}
