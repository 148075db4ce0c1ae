// Strings, arrays and booleans across the boundary.
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "tests/MonoHost/MonoHostTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Copies UTF-16 code units, not characters, so U+1F600 counts as two. The length comes from the
// runtime rather than from a terminator, so embedded zeros would be kept.
std::u16string Units(MonoString* s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(mono_string_chars(s)),
                          static_cast<size_t>(mono_string_length(s)));
}
} // namespace

// The runtime's own constructor answers null for these: scripts must get a string all the same.
TEST(MonoHostScriptStrings, InvalidUtf8BytesBecomeReplacementCharacters)
{
    // Each rejected byte gives one U+FFFD: after a bad first byte the decoder moves on by one, and
    // the bytes that follow fail by themselves, so ED A0 80 gives three. The third literal is
    // split because the escape \xFF would otherwise take the b as another hex digit.
    const struct
    {
        const char* text;
        std::u16string expected;
    } cases[] = {
        {"plain", u"plain"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},                           // a byte that never starts a sequence
        {"\xC3", u"\uFFFD"},                     // truncated sequence at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {"\xF0\x9F\x98\x80", u"\U0001F600"},     // outside the basic plane: a surrogate pair
    };
    for (const auto& c : cases)
    {
        MonoString* s = MonoStringNew(c.text);
        ASSERT_NE(s, nullptr) << c.text;
        EXPECT_EQ(Units(s), c.expected) << c.text;
    }
    EXPECT_FALSE(IsValidUtf8("a\xFF"));
    EXPECT_TRUE(IsValidUtf8("caf\xC3\xA9"));
}

TEST(MonoHostScriptStrings, NullTextGivesTheEmptyStringAndNullStringGivesEmptyText)
{
    // The cast picks the pointer version, as MonoStringNew is also called with a std::string.
    MonoString* s = MonoStringNew(static_cast<const char*>(nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(mono_string_length(s), 0);
    EXPECT_EQ(MonoStringToCpp(nullptr), "");
}

TEST(MonoHostScriptStrings, DirectAsciiPathAndUtf8PathGiveTheSameBytes)
{
    // The lengths lie on both sides of 256, with the empty string and a much longer one at the
    // ends.
    for (size_t length : {size_t(0), size_t(255), size_t(256), size_t(257), size_t(1000)})
    {
        const std::string text(length, 'q');
        EXPECT_EQ(MonoStringToCpp(MonoStringNew(text)), text) << length;
    }
    // Three UTF-16 units but five UTF-8 bytes (2 + 1 + 2), so a conversion that sized its output
    // by units would lose the end.
    const std::string accented = "\xC3\xA9t\xC3\xA9";
    EXPECT_EQ(MonoStringToCpp(MonoStringNew(accented)), accented);

    char out[4];
    const mono_unichar2 ascii[] = {'a', 'b'};
    const mono_unichar2 wide[] = {'a', 0xE9};
    EXPECT_TRUE(FastTestAndConvertUtf16ToAscii(out, ascii, 2));
    // 0xE9 would fit in one byte but lies above 0x7F, so it is not ASCII and the fast path must
    // refuse it.
    EXPECT_FALSE(FastTestAndConvertUtf16ToAscii(out, wide, 2));
}

TEST(MonoHostScriptStrings, NewLengthStopsAtAnEmbeddedNul)
{
    // The length is only an upper limit: of the five bytes, the two before the zero are taken.
    EXPECT_EQ(MonoStringToCpp(MonoStringNewLength("ab\0cd", 5)), "ab");
    EXPECT_EQ(MonoStringToCpp(MonoStringNewLength("abcdef", 3)), "abc");
}

TEST(MonoHostScriptArrays, StructArrayFromNullSourceIsEmptyAndOtherwiseACopy)
{
    MonoClass* vector3 = MonoHostTest::Manager().GetCommonClasses().vector3;
    ASSERT_NE(vector3, nullptr);
    // The requested count of 5 is ignored when there is no source.
    EXPECT_EQ(mono_array_length_safe(CreateStructArray(nullptr, 5, vector3)), 0);
    EXPECT_EQ(mono_array_length_safe(nullptr), 0);
    const Vector3f source[2] = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    MonoArray* array = CreateStructArray(source, 2, vector3);
    ASSERT_EQ(mono_array_length_safe(array), 2);
    const Vector3f* elements =
        reinterpret_cast<const Vector3f*>(mono_array_addr_with_size(array, sizeof(Vector3f), 0));
    // The second element is read on purpose: y is 5 only if the managed element size equals
    // sizeof(Vector3f).
    EXPECT_EQ(elements[1].y, 5.0f);
}

TEST(MonoHostScriptBooleans, OnlyABoxedTrueBooleanIsTrue)
{
    MonoDomain* domain = mono_domain_get();
    MonoBoolean yes = 1, no = 0;
    int32_t one = 1;
    EXPECT_TRUE(MonoObjectToBool(mono_value_box(domain, mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(MonoObjectToBool(mono_value_box(domain, mono_get_boolean_class(), &no)));
    // The type decides before the value does: a boxed integer 1 is not taken for true.
    EXPECT_FALSE(MonoObjectToBool(mono_value_box(domain, mono_get_int32_class(), &one)));
    EXPECT_FALSE(MonoObjectToBool(nullptr));
}
