// The data builder's text-file strings: a string field given as {"textFile": "path"} takes the
// whole content of that file, read from the project folder, and never from outside it.
#include "Tools/DataBuilder/JSONRead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// Each test gets a fresh tree with a project folder holding a shader and an empty file, and
// secret.txt one level above it. Because that outer file really exists, an error for
// "../secret.txt" comes from the path rule and not from a file that could not be found.
class TextFileStringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID keeps test programs running side by side out of each other's folder.
        // Clearing it first removes what an interrupted run with the same ID may have left.
        m_Root = fs::temp_directory_path() / ("quelt-content-textfile-" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        // This has to come before the writes, because an output stream creates a file but not the
        // folders leading to it.
        fs::create_directories(m_Root / "project" / "Shaders");
        Write(m_Root / "project" / "Shaders" / "A.shader", "Shader \"A\" {\n}\n");
        Write(m_Root / "project" / "empty.txt", "");
        Write(m_Root / "secret.txt", "outside");
    }
    void TearDown() override { fs::remove_all(m_Root); }

    static void Write(const fs::path& path, const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the content is complete
        // before a test reads it. Binary mode keeps the newlines as given.
        std::ofstream(path, std::ios::binary) << text;
    }

    // Reads field "m_Text" of `fields` with the project folder set (or not); answers the errors.
    std::vector<std::string> Read(const std::string& fields, std::string& text, bool withFolder = true)
    {
        const nlohmann::json document = nlohmann::json::parse(fields);
        // The last argument is the name that error messages start with; the refusal test below
        // looks for it as "test, field "m_Text": ".
        JSONRead transfer(document, nullptr, "test");
        if (withFolder)
            transfer.SetTextFileFolder((m_Root / "project").string());
        transfer.Transfer(text, "m_Text");
        transfer.Finish();
        return transfer.GetErrors();
    }

    fs::path m_Root;
};

std::string Joined(const std::vector<std::string>& errors)
{
    std::string joined;
    for (const std::string& error : errors)
        joined += error + "\n";
    return joined;
}
} // namespace

TEST_F(TextFileStringTest, TakesTheWholeFileRelativeToTheProjectFolder)
{
    const struct
    {
        const char* fields;
        const char* expected;
    } kCases[] = {
        {R"({ "m_Text": { "textFile": "Shaders/A.shader" } })", "Shader \"A\" {\n}\n"},
        {R"({ "m_Text": { "textFile": "Shaders/../Shaders/./A.shader" } })", "Shader \"A\" {\n}\n"},
        {R"({ "m_Text": { "textFile": "empty.txt" } })", ""},
        // A plain string is still a plain string.
        {R"({ "m_Text": "inline" })", "inline"},
    };
    for (const auto& test : kCases)
    {
        SCOPED_TRACE(test.fields);
        // A starting value that differs from every expected one lets the empty file prove
        // something: the text must be replaced by nothing, not left alone.
        std::string text = "before";
        const std::vector<std::string> errors = Read(test.fields, text);
        EXPECT_TRUE(errors.empty()) << Joined(errors);
        EXPECT_EQ(text, test.expected);
    }
}

TEST_F(TextFileStringTest, RefusesPathsOutsideTheFolderAndMissingFiles)
{
    // The second case enters Shaders and then climbs twice, ending beside the project folder, so
    // looking only at the start of the path would miss it. "Shaders" lies inside and exists, but
    // it is a folder and has no text to read.
    const struct
    {
        const char* fields;
        const char* message;
    } kCases[] = {
        {R"({ "m_Text": { "textFile": "../secret.txt" } })",
         "must be a relative path inside the project folder"},
        {R"({ "m_Text": { "textFile": "Shaders/../../secret.txt" } })",
         "must be a relative path inside the project folder"},
        {R"({ "m_Text": { "textFile": "/etc/hostname" } })",
         "must be a relative path inside the project folder"},
        {R"({ "m_Text": { "textFile": "" } })", "must be a relative path inside the project folder"},
        {R"({ "m_Text": { "textFile": "Shaders/Missing.shader" } })",
         "the text file \"Shaders/Missing.shader\" cannot be read"},
        {R"({ "m_Text": { "textFile": "Shaders" } })", "the text file \"Shaders\" cannot be read"},
        {R"({ "m_Text": { "textFile": 3 } })", "\"textFile\" expects a path string"},
        // Any other object is no string at all.
        {R"({ "m_Text": { "textFile": "empty.txt", "more": 1 } })", "expects a string, not object"},
    };
    for (const auto& test : kCases)
    {
        SCOPED_TRACE(test.fields);
        std::string text = "kept";
        const std::vector<std::string> errors = Read(test.fields, text);
        // The count is asserted, not just expected, because errors[0] is read next and an empty
        // list has no such element.
        ASSERT_EQ(errors.size(), 1u) << Joined(errors);
        EXPECT_NE(errors[0].find("test, field \"m_Text\": "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(test.message), std::string::npos) << errors[0];
        EXPECT_EQ(text, "kept");
    }
}

TEST_F(TextFileStringTest, NeedsAProjectFolder)
{
    // The same path loads in the first test, so the missing folder setting is what causes the
    // error here.
    std::string text = "kept";
    const std::vector<std::string> errors =
        Read(R"({ "m_Text": { "textFile": "Shaders/A.shader" } })", text, false);
    ASSERT_EQ(errors.size(), 1u) << Joined(errors);
    EXPECT_NE(errors[0].find("needs a project folder"), std::string::npos) << errors[0];
    EXPECT_EQ(text, "kept");
}
