// quelt-databuilder PROJECT.json OUTPUT_FOLDER [--managed DIR] [--generated DIR]
// Builds every serialized file that the project description lists into the output folder (normally the
// game's Data folder). A project with script objects needs the managed assemblies: DIR is a folder named
// Managed (QueltEngine.dll, the class libraries, the script assemblies and their AOT images), by default
// OUTPUT_FOLDER/Managed when it exists. Exit status 0 when all files were written, 1 when the build
// failed (each problem on its own line on standard error; no file written), 2 for a wrong command line.
// --generated DIR: project paths that the project folder lacks are looked for there (files the build
// makes from the project's own scripts).
// --web-stream: OUTPUT is a file instead: a compressed web stream (a download for WWW.assetBundle)
// holding every built file, under its own name, in one level (Tools/DataBuilder/WebStreamWriter.h).
//
// quelt-databuilder [--class-ids] [--builtin-tags] [--describe-scripts ASSEMBLY]...
//                   [--static-values CLASS]... [--managed DIR]
// Answers what a generator of project descriptions needs to know (ScriptCatalogue.h) as one JSON
// object on standard output: the class table, the built-in tags, the script classes of each ASSEMBLY (a file
// name in the Managed folder DIR) with the fields the player serializes, and the public static fields of each
// CLASS of those assemblies. Exit status 0 with the answer, 1 when a part cannot be answered (each
// problem on its own line on standard error, nothing on standard output), 2 for a wrong command line.
#include "Tools/DataBuilder/BuilderStartup.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/ScriptBuilder.h"
#include "Tools/DataBuilder/ScriptCatalogue.h"
#include "Tools/DataBuilder/WebStreamWriter.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const char kUsage[] =
    "usage: quelt-databuilder PROJECT.json OUTPUT_FOLDER [--managed DIR] [--generated DIR] [--web-stream]\n"
    "       quelt-databuilder [--class-ids] [--builtin-tags] [--describe-scripts ASSEMBLY]...\n"
    "                         [--static-values CLASS]... [--managed DIR]\n";

int Describe(const ScriptCatalogueRequest& request)
{
    // The engine and the runtime print notes on standard output while they start; the answer must be
    // the only thing there, so the notes go to standard error until it is written.
    std::fflush(stdout);
    const int answerStream = dup(STDOUT_FILENO);
    if (answerStream < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
    {
        std::fprintf(stderr, "error: standard output cannot be set aside\n");
        return 1;
    }
    const ScriptCatalogueResult result = DescribeScripts(request);
    StopBuilderScriptingRuntime();
    std::fflush(stdout);
    dup2(answerStream, STDOUT_FILENO);
    close(answerStream);
    for (const std::string& error : result.errors)
        std::fprintf(stderr, "error: %s\n", error.c_str());
    if (!result.succeeded)
    {
        std::fprintf(stderr, "quelt-databuilder: the description failed; nothing was answered\n");
        return 1;
    }
    std::fwrite(result.json.data(), 1, result.json.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
} // namespace

namespace
{
// The project built in memory and written as one compressed web stream.
int BuildWebStream(const std::string& projectPath, const std::string& output, const DataBuildOptions& options)
{
    std::ifstream in(projectPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in)
    {
        std::fprintf(stderr, "error: cannot read %s\n", projectPath.c_str());
        return 1;
    }
    const std::string folder = std::filesystem::path(projectPath).parent_path().string();
    const DataBuildResult result = BuildData(text.str(), projectPath, folder.empty() ? "." : folder, options);
    StopBuilderScriptingRuntime();
    for (const std::string& error : result.errors)
        std::fprintf(stderr, "error: %s\n", error.c_str());
    if (!result.succeeded)
        return 1;
    std::vector<WebStreamFile> files;
    for (const BuiltDataFile& file : result.files)
        files.push_back({file.name, std::vector<uint8_t>(file.bytes.begin(), file.bytes.end())});
    std::vector<uint8_t> stream;
    std::string error;
    if (!WriteWebStream(files, {}, stream, error))
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    if (!out)
    {
        std::fprintf(stderr, "error: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("quelt-databuilder: wrote a web stream of %zu files (%zu objects) to %s\n", files.size(),
                result.objectCount, output.c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    bool webStream = false;
    std::vector<std::string> positional;
    DataBuildOptions options;
    ScriptCatalogueRequest request;
    bool describe = false;
    bool valid = true;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '\0';
        if (std::strcmp(argv[i], "--managed") == 0 && hasValue)
            options.managedFolder = argv[++i];
        else if (std::strcmp(argv[i], "--generated") == 0 && hasValue)
            options.generatedFolder = argv[++i];
        else if (std::strcmp(argv[i], "--web-stream") == 0)
            webStream = true;
        else if (std::strcmp(argv[i], "--class-ids") == 0)
            describe = request.classIDs = true;
        else if (std::strcmp(argv[i], "--builtin-tags") == 0)
            describe = request.builtinTags = true;
        else if (std::strcmp(argv[i], "--describe-scripts") == 0 && hasValue)
        {
            describe = true;
            request.assemblies.push_back(argv[++i]);
        }
        else if (std::strcmp(argv[i], "--static-values") == 0 && hasValue)
        {
            describe = true;
            request.staticClasses.push_back(argv[++i]);
        }
        else if (argv[i][0] == '-' && argv[i][1] == '-')
            valid = false;
        else
            positional.push_back(argv[i]);
    }
    if (describe)
        valid = valid && positional.empty() && options.generatedFolder.empty();
    else
        valid = valid && positional.size() == 2;
    if (!valid)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (describe)
    {
        request.managedFolder = options.managedFolder;
        return Describe(request);
    }
    InitializeDataBuilderEngine();
    if (webStream)
        return BuildWebStream(positional[0], positional[1], options);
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
