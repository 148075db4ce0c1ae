/*
 * Covers the process-wide tables around shader parsing: keyword names mapped to mask bits, tag
 * names mapped to ids, the set of filed errors, and the runtime hooks with the property name
 * resolver. Keywords, tags and hooks are global, so tests that expect exact indices empty the
 * tables before checking them. After a clean-up, numbering starts again behind the built-in
 * keywords and at 0 for tags, which means that an index must not be kept across one.
 */
#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/ShaderKeywords.h"
#include "External/vorlex/ShaderTags.h"
#include "External/vorlex/VorlexRuntime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

TEST(ShaderKeywords, BuiltinKeywordsComeFirstAndNamesAreCaseSensitive)
{
    keywords::Cleanup();
    EXPECT_EQ(keywords::Create("SPOT"), 0);
    EXPECT_EQ(keywords::Create("LIGHTMAP_ON"), 12);
    EXPECT_EQ(keywords::Create("SOFTPARTICLES_ON"), 14);
    // The built-in names take 0 to 14, so the first new name gets 15; "spot" is new because it
    // differs in case from the built-in "SPOT".
    EXPECT_EQ(keywords::Create("spot"), 15);
    EXPECT_EQ(keywords::Create("MY_VARIANT"), 16);
    EXPECT_EQ(keywords::Create("spot"), 15);
    keywords::Cleanup();
}

TEST(ShaderKeywords, TheTableHoldsThirtyOneNamesAndLaterNamesShareIndex31)
{
    keywords::Cleanup();
    // 15 built-in names and these 16 fill all 31 places, with KW_15 landing on 30.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(keywords::Create("KW_" + std::to_string(i)), 15 + i);
    // 31 is still a valid bit of a 32-bit mask, so names past the table remain usable but cannot
    // be told apart.
    EXPECT_EQ(keywords::Create("ONE_TOO_MANY"), 31);
    EXPECT_EQ(keywords::Create("ONE_TOO_MANY"), 31);
    EXPECT_EQ(keywords::Create("ANOTHER"), 31);
    // Stored names keep their index.
    EXPECT_EQ(keywords::Create("KW_15"), 30);
    keywords::Cleanup();
    EXPECT_EQ(keywords::Create("KW_0"), 15);
    keywords::Cleanup();
}

TEST(ShaderKeywords, EnablingAndDisablingTouchesOnlyTheNamesBit)
{
    keywords::Cleanup();
    // The mask is zeroed by hand because the comparisons below are exact; a bit left by earlier
    // code would break them.
    g_ShaderKeywords = 0;
    keywords::Enable("LIGHTMAP_ON");
    keywords::Enable("MY_VARIANT"); // new: index 15
    EXPECT_EQ(g_ShaderKeywords, (1u << 12) | (1u << 15));
    keywords::Enable("MY_VARIANT");
    keywords::Disable("LIGHTMAP_ON");
    EXPECT_EQ(g_ShaderKeywords, 1u << 15);
    keywords::Disable("NEVER_ENABLED"); // created (16), nothing to clear
    EXPECT_EQ(g_ShaderKeywords, 1u << 15);
    EXPECT_EQ(keywords::Create("NEVER_ENABLED"), 16);

    // Past the table every name owns bit 31 together.
    for (int i = 0; i < 14; ++i)
        keywords::Create("KW_" + std::to_string(i));
    // The 14 names above took 17 to 30, since MY_VARIANT holds 15 and NEVER_ENABLED 16, so this is
    // the first name without a place of its own.
    keywords::Enable("OVERFLOW_A");
    EXPECT_EQ(g_ShaderKeywords, (1u << 15) | (1u << 31));
    // Disabling a different overflow name also switches OVERFLOW_A off, because both stand for bit
    // 31.
    keywords::Disable("OVERFLOW_B");
    EXPECT_EQ(g_ShaderKeywords, 1u << 15);
    g_ShaderKeywords = 0;
    keywords::Cleanup();
}

TEST(ShaderTags, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    Vorlex::CleanupVorlex();
    const int lightMode = GetShaderTagID("LightMode");
    EXPECT_EQ(lightMode, 0);
    EXPECT_EQ(GetShaderTagID("LIGHTMODE"), lightMode);
    EXPECT_EQ(GetShaderTagID("Queue"), 1);
    EXPECT_EQ(GetShaderTagID("queue"), 1);
    EXPECT_EQ(GetShaderTagName(lightMode), "LightMode");
    EXPECT_EQ(GetShaderTagName(1), "Queue");
    // Only ids 0 and 1 have been given out; a number on either side yields a placeholder name
    // instead of a failure.
    EXPECT_EQ(GetShaderTagName(2), "<unknown tag>");
    EXPECT_EQ(GetShaderTagName(-1), "<unknown tag>");

    Vorlex::CleanupVorlex();
    // "Queue" was 1 before the clean-up and is 0 now, being the first name asked for.
    EXPECT_EQ(GetShaderTagID("Queue"), 0);
    Vorlex::CleanupVorlex();
}

TEST(ShaderErrorsSet, SameLineAndMessageIsKeptOnce)
{
    ShaderErrors errors;
    errors.AddShaderError("bad", 3, false, false);
    errors.AddShaderError("bad", 3, true, true); // flags do not matter for identity
    errors.AddShaderError("bad", 4, false, false);
    errors.AddShaderError("another", 3, true, false);
    ASSERT_EQ(errors.GetErrors().size(), 3u);
    // Ordered by line, then message.
    auto it = errors.GetErrors().begin();
    EXPECT_EQ(it->m_Message, "another");
    // The iterator moves on inside the checks, so their order matters: the two lines after this
    // one look at the entry reached here.
    EXPECT_EQ((++it)->m_Message, "bad");
    EXPECT_EQ(it->m_Line, 3);
    EXPECT_FALSE(it->m_Warning); // the first entry stays
    EXPECT_EQ((++it)->m_Line, 4);
}

TEST(ShaderErrorsSet, WarningsAloneAreNoErrorsAndProgramErrorsSurviveClearing)
{
    ShaderErrors errors;
    EXPECT_FALSE(errors.HasErrors());
    errors.AddShaderError("w1", 1, true, false);
    errors.AddShaderError("w2", -1, true, true);
    EXPECT_FALSE(errors.HasErrors());
    errors.AddShaderError("program", 0, false, true);
    errors.AddShaderError("parse", 2, false, false);
    EXPECT_TRUE(errors.HasErrors());

    // Clearing goes by the program flag and not by severity: "w2" and "program" stay, while the
    // parse error goes together with "w1".
    errors.ClearNonProgramErrors();
    ASSERT_EQ(errors.GetErrors().size(), 2u);
    for (const ShaderErrors::ShaderError& error : errors.GetErrors())
        EXPECT_TRUE(error.m_ProgramError);
    EXPECT_TRUE(errors.HasErrors());
}

namespace
{
// These counters are never reset, so a test has to compare with the value it read at its start or
// run in a new process.
int s_InitializeCalls = 0;
int s_CleanupCalls = 0;
void CountInitialize()
{
    ++s_InitializeCalls;
}
void CountCleanup()
{
    ++s_CleanupCalls;
}
// Returns 1000 plus the length and does not look at case. "_Abc" gives 1004, a number that shows
// which resolver answered.
int UpperCaseLength(const char* name)
{
    return 1000 + static_cast<int>(std::string(name).size());
}
} // namespace

// The start-up runs once per process, so it is checked in a freshly started copy of this binary.
TEST(VorlexRuntimeDeathTest, StartUpRunsOnceSettingTheMaximumLODAndTheHook)
{
    // The "fast" style would fork this process together with any start-up an earlier test has
    // already done.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so its findings are gathered in `ok` and leave as the
    // exit code. Setting the limit to 100 before an InitVorlex call reveals whether that call
    // wrote INT_MAX: the first must, the later ones must not.
    EXPECT_EXIT(
        {
            Vorlex::SetPropertyRuntimeHooks(CountInitialize, CountCleanup);
            Vorlex::g_GlobalMaximumShaderLOD = 100;
            Vorlex::InitVorlex();
            bool ok = Vorlex::g_GlobalMaximumShaderLOD == INT_MAX && s_InitializeCalls == 1;
            Vorlex::g_GlobalMaximumShaderLOD = 100;
            Vorlex::InitVorlex();
            ok = ok && Vorlex::g_GlobalMaximumShaderLOD == 100 && s_InitializeCalls == 1;
            // Clean-up does not re-arm the start-up.
            Vorlex::CleanupVorlex();
            Vorlex::InitVorlex();
            ok = ok && s_CleanupCalls == 1 && s_InitializeCalls == 1;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(VorlexRuntime, CleanupRunsItsHookAndEmptiesTheDictionaries)
{
    const int cleanupsBefore = s_CleanupCalls;
    Vorlex::SetPropertyRuntimeHooks(CountInitialize, CountCleanup);
    GetShaderTagID("SomeTag");
    GetShaderTagID("OtherTag");
    keywords::Create("SOME_KEYWORD");
    Vorlex::CleanupVorlex();
    EXPECT_EQ(s_CleanupCalls, cleanupsBefore + 1);
    // A name not used before gets the very first id, so both tags registered above are gone; the
    // 15 on the next line shows the same for the keyword.
    EXPECT_EQ(GetShaderTagID("Other"), 0);
    EXPECT_EQ(keywords::Create("ANOTHER_KEYWORD"), 15);
    // The hooks are removed before the last clean-up, so it runs without them and later tests do
    // not raise the counters.
    Vorlex::SetPropertyRuntimeHooks(nullptr, nullptr);
    Vorlex::CleanupVorlex();
}

TEST(VorlexRuntime, PropertyNamesGoThroughTheInstalledResolver)
{
    const int first = Vorlex::ResolvePropertyName("_ResolverProbeA");
    EXPECT_EQ(Vorlex::ResolvePropertyName("_ResolverProbeA"), first);
    EXPECT_NE(Vorlex::ResolvePropertyName("_resolverprobea"), first); // case-sensitive
    Vorlex::SetPropertyNameResolver(UpperCaseLength);
    EXPECT_EQ(Vorlex::ResolvePropertyName("_Abc"), 1004);
    // Passing nullptr brings the default resolver back, and the ids it gave out earlier still
    // hold.
    Vorlex::SetPropertyNameResolver(nullptr);
    EXPECT_EQ(Vorlex::ResolvePropertyName("_ResolverProbeA"), first);
}
