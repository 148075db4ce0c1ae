/*
 * Pins down the string rules of the path helpers: joining, extensions, the last component, prefix
 * matching and separators. The larger tests walk a table of C strings, pass each row to one or two
 * free functions and stream the row's input into the failure message, so that a failing row can be
 * told from its neighbours. The tests share no state and touch no files.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

namespace
{
struct JoinCase
{
    const char* base;
    const char* component;
    const char* joined;
};

TEST(PathNameUtility, AppendPathNamePutsExactlyOneSeparatorAtTheJoint)
{
    // An empty side brings no separator with it, so "a" and "" stay "a". For "/" and "/b" the two
    // slashes merge into the one at the joint.
    const JoinCase cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"},  {"", "b", "b"},    {"a", "", "a"},
        {"a/", "b", "a/b"},  {"a", "/b", "a/b"}, {"/", "/b", "/b"}, {"", "", ""},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(AppendPathName(c.base, c.component), c.joined) << c.base << " + " << c.component;
}

struct ExtensionCase
{
    const char* path;
    const char* extension;
    const char* withoutExtension;
};

TEST(PathNameUtility, ExtensionIsTakenOnlyFromTheLastComponent)
{
    // The dot in "dir.x/file" belongs to a directory and does not count. A final dot gives an
    // empty extension but is still removed, and a name that starts with its only dot is all
    // extension.
    const ExtensionCase cases[] = {
        {"dir.x/file", "", "dir.x/file"}, {"file.tar.gz", "gz", "file.tar"}, {"a/b.txt", "txt", "a/b"},
        {"noext", "", "noext"},           {"trailing.", "", "trailing"},     {".hidden", "hidden", ""},
    };
    for (const ExtensionCase& c : cases)
    {
        EXPECT_EQ(GetPathNameExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(DeletePathNameExtension(c.path), c.withoutExtension) << c.path;
    }
    EXPECT_EQ(AppendPathNameExtension("level0", "resourceImage"), "level0.resourceImage");
    EXPECT_EQ(AppendPathNameExtension("level0", ""), "level0");
}

TEST(PathNameUtility, LastComponentSplitsAtTheLastSeparator)
{
    EXPECT_EQ(GetLastPathNameComponent("a/b/c.txt"), "c.txt");
    EXPECT_EQ(GetLastPathNameComponent("plain"), "plain");
    EXPECT_EQ(GetLastPathNameComponent("dir/"), "");
    EXPECT_EQ(DeleteLastPathNameComponent("a/b/c.txt"), "a/b");
    EXPECT_EQ(DeleteLastPathNameComponent("plain"), "");
    // The leading slash goes too, so the result is the same as for "plain".
    EXPECT_EQ(DeleteLastPathNameComponent("/root"), "");
}

struct PrefixCase
{
    const char* path;
    const char* prefix;
    bool starts;
};

TEST(PathNameUtility, StartsWithPathMatchesWholeComponentsIgnoringCase)
{
    // After the prefix the path must end or go on with a separator. "Data/" as prefix already uses
    // up the slash, so in "Data/b" the next character is 'b' and the match fails.
    const PrefixCase cases[] = {
        {"Data/Foo", "data", true}, {"DataFoo", "Data", false}, {"Data/", "Data/", true},
        {"Data/b", "Data/", false}, {"Data", "Data/", false},   {"anything", "", true},
        {"DATA", "data", true},     {"Dat", "Data", false},
    };
    for (const PrefixCase& c : cases)
        EXPECT_EQ(StartsWithPath(c.path, c.prefix), c.starts) << c.path << " / " << c.prefix;
}

TEST(PathNameUtility, SeparatorsAndComponents)
{
    EXPECT_EQ(ConvertSeparatorsToQuelt("a\\b\\c/d"), "a/b/c/d");
    EXPECT_EQ(ConvertSeparatorsToPlatform("a/b"), "a/b");
    // Empty components are dropped, whether they come from leading, doubled or trailing
    // separators.
    EXPECT_EQ(FindSeparatedPathComponents("//a//b/c/", '/'), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(FindSeparatedPathComponents("", '/').empty());
    EXPECT_TRUE(FindSeparatedPathComponents("///", '/').empty());
    EXPECT_EQ(FindSeparatedPathComponents("x", '/'), (std::vector<std::string>{"x"}));
}
} // namespace
