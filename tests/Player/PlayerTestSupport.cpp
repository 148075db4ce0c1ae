#include "tests/Player/PlayerTestSupport.h"

#include "Runtime/Misc/PreloadManager.h"
#include "Tools/DataBuilder/BuilderStartup.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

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

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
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

std::string BuildTestBundle(const std::string& name, const std::string& projectText)
{
    namespace fs = std::filesystem;
    StartPlayerTestEngine();
    const DataBuildResult result = BuildData(projectText, name + ".json");
    if (!result.succeeded)
    {
        std::string errors;
        for (const std::string& error : result.errors)
            errors += error + "\n";
        ADD_FAILURE() << "the test data did not build:\n" << errors;
        return std::string();
    }
    const fs::path bundle = fs::path(QUELT_TEST_SCRATCH) / name;
    const fs::path data = bundle / "Data";
    fs::remove_all(bundle);
    fs::create_directories(data);
    for (const BuiltDataFile& file : result.files)
    {
        std::ofstream out(data / file.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()),
                  static_cast<std::streamsize>(file.bytes.size()));
    }
    const fs::path built(QUELT_DATA_FOLDER);
    fs::create_directory_symlink(built / "Managed", data / "Managed");
    if (!fs::exists(data / "quelt default resources") && fs::exists(built / "quelt default resources"))
        fs::create_symlink(built / "quelt default resources", data / "quelt default resources");
    return bundle.string();
}

ProcessResult RunPlovex(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment)
{
    // plovex hosts the scripting runtime: its collector scans native stacks conservatively (ASan's fake
    // stacks would hide references) and its allocations outlive the process by design. Without a
    // sanitizer the variable is ignored.
    std::vector<std::string> settings{"ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0"};
    settings.insert(settings.end(), environment.begin(), environment.end());
    return RunProgram(QUELT_PLOVEX, arguments, settings);
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment)
{
    std::string command = "env";
    for (const std::string& setting : environment)
        command += " " + Quote(setting);
    command += " " + Quote(program);
    for (const std::string& argument : arguments)
        command += " " + Quote(argument);
    command += " 2>&1";
    ProcessResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, read);
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

bool ReadPNG(const std::string& path, DecodedPNG& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
}
