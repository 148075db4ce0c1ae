// Building shaders without a graphics device: the builder stores their texts and must not try, and
// fail, to parse the built-in default shader on the way.
#include "tests/DataBuilder/DataBuilderTestSupport.h"

#include "Runtime/Materials/Shader.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/LogCapture.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace
{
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
    std::vector<std::string> logged;
    {
        LogCapture log;
        ConsoleCapture output;
        result = BuildData(kShaderProject, "shaders.json");
        console = output.Text();
        logged = log.Take();
    }
    ASSERT_TRUE(result.succeeded) << JoinErrors(result);
    ASSERT_NE(FindBuiltFile(result, "sharedassets0.assets"), nullptr);
    EXPECT_EQ(console, "");
    EXPECT_TRUE(logged.empty()) << logged.front();
    // Without a device the default text is never parsed, whichever test made the process's first shader.
    EXPECT_EQ(Shader::GetDefaultParsedShader(), nullptr);
}
