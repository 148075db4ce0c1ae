// Building shaders without a graphics device: the builder stores their texts and must not try, and
// fail, to parse the built-in default shader on the way.
#include "tests/DataBuilder/DataBuilderTestSupport.h"

#include "Runtime/Materials/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/ConsoleCapture.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace
{
std::vector<std::string> gLogged;

void RecordLog(const std::string& message, const std::string&, LogType)
{
    gLogged.push_back(message);
}

// Every logged message while it exists (the console is captured beside it).
class ScopedBuildLog
{
public:
    ScopedBuildLog()
    {
        gLogged.clear();
        RegisterLogCallback(&RecordLog, false);
    }
    ~ScopedBuildLog() { RegisterLogCallback(nullptr, false); }
    ScopedBuildLog(const ScopedBuildLog&) = delete;
    ScopedBuildLog& operator=(const ScopedBuildLog&) = delete;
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
        ScopedBuildLog log;
        ConsoleCapture output;
        result = BuildData(kShaderProject, "shaders.json");
        console = output.Text();
    }
    ASSERT_TRUE(result.succeeded) << JoinErrors(result);
    ASSERT_NE(FindBuiltFile(result, "sharedassets0.assets"), nullptr);
    EXPECT_EQ(console, "");
    EXPECT_TRUE(gLogged.empty()) << gLogged.front();
    // Without a device the default text is never parsed, whichever test made the process's first shader.
    EXPECT_EQ(Shader::GetDefaultParsedShader(), nullptr);
}
