// Building shaders without a graphics device: the builder stores their texts and must not try, and
// fail, to parse the built-in default shader on the way.
#include "tests/DataBuilder/DataBuilderTestSupport.h"

#include "Runtime/Materials/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace
{
std::vector<std::string> gLogged;

void RecordLog(const std::string& message, const std::string&, LogType)
{
    gLogged.push_back(message);
}

// Everything printed on the console and every logged message while it exists.
class ScopedBuildOutput
{
public:
    ScopedBuildOutput() : m_File(std::tmpfile()), m_Previous(SetConsoleFile(m_File))
    {
        gLogged.clear();
        RegisterLogCallback(&RecordLog, false);
    }
    ~ScopedBuildOutput()
    {
        RegisterLogCallback(nullptr, false);
        SetConsoleFile(m_Previous);
        if (m_File != nullptr)
            std::fclose(m_File);
    }
    ScopedBuildOutput(const ScopedBuildOutput&) = delete;
    ScopedBuildOutput& operator=(const ScopedBuildOutput&) = delete;

    std::string Console() const
    {
        std::string text;
        if (m_File == nullptr)
            return text;
        std::fflush(m_File);
        std::rewind(m_File);
        char buffer[512];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), m_File)) > 0)
            text.append(buffer, read);
        return text;
    }

private:
    FILE* m_File;
    FILE* m_Previous;
};

const char* const kShaderProject = R"({ "files": [
    { "file": "sharedassets0.assets", "objects": [
        { "class": "Shader", "key": "red",
          "fields": { "m_Name": "Test/Red",
                      "m_Script": "Shader \"Test/Red\" { SubShader { Pass { Color (1, 0, 0, 1) } } }" } },
        { "class": "Material", "key": "paint",
          "fields": { "m_Name": "Paint", "m_Shader": { "ref": "red" } } } ] }
] })";
} // namespace

TEST(DataBuilderShaders, BuildingAProjectWithAShaderPrintsAndLogsNothing)
{
    DataBuildResult result;
    std::string console;
    {
        ScopedBuildOutput output;
        result = BuildData(kShaderProject, "shaders.json");
        console = output.Console();
    }
    ASSERT_TRUE(result.succeeded) << JoinErrors(result);
    ASSERT_NE(FindBuiltFile(result, "sharedassets0.assets"), nullptr);
    EXPECT_EQ(console, "");
    EXPECT_TRUE(gLogged.empty()) << gLogged.front();
    // Without a device the default text is never parsed, whichever test made the process's first shader.
    EXPECT_EQ(Shader::GetDefaultShaderLabShader(), nullptr);
}
