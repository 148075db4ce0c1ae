// The host page's message values as scripts receive them: each type's managed form, and arrays nested
// past ten levels cut off with null.
#include "Runtime/Misc/WebScripting.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "tests/MonoHost/MonoHostTestSupport.h"

#include <gtest/gtest.h>

using MonoHostTest::Manager;

namespace
{
VariantValue Value(int type)
{
    VariantValue value;
    value.type = type;
    return value;
}
} // namespace

TEST(MonoHostPageMessages, ValuesTakeTheirManagedForm)
{
    ASSERT_EQ(GetMonoManagerPtr(), &Manager());
    const CommonMonoClasses& classes = Manager().GetCommonClasses();

    VariantValue number = Value(VariantValue::kInt);
    number.intValue = -7;
    MonoObject* boxed = VariantToMonoObject(number);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(mono_object_get_class(boxed), classes.int32);
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(boxed)), -7);

    VariantValue scale = Value(VariantValue::kFloat);
    scale.floatValue = 2.5f;
    MonoObject* single = VariantToMonoObject(scale);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(mono_object_get_class(single), classes.floatSingle);
    EXPECT_EQ(*static_cast<float*>(mono_object_unbox(single)), 2.5f);

    VariantValue text = Value(VariantValue::kString);
    MonoObject* empty = VariantToMonoObject(text);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(empty)), "");

    for (int type : {0, 1, 6, -1})
        EXPECT_EQ(VariantToMonoObject(Value(type)), nullptr) << type;
}

TEST(MonoHostPageMessages, ArraysNestedPastTenLevelsEndInNull)
{
    // Eleven arrays (depths 1 to 11), each but the last holding an int and the next one.
    VariantValue outer = Value(VariantValue::kArray);
    VariantValue* level = &outer;
    for (int depth = 1; depth < 11; ++depth)
    {
        VariantValue number = Value(VariantValue::kInt);
        number.intValue = depth;
        level->array.push_back(number);
        level->array.push_back(Value(VariantValue::kArray));
        level = &level->array.back();
    }
    MonoObject* object = VariantToMonoObject(outer);
    for (int depth = 1; depth < 11; ++depth)
    {
        ASSERT_NE(object, nullptr) << depth;
        MonoArray* array = reinterpret_cast<MonoArray*>(object);
        ASSERT_EQ(mono_array_length(array), 2u) << depth;
        MonoObject* number = mono_array_get(array, MonoObject*, 0);
        // The array at depth d holds its int at depth d + 1: the tenth one's int, at 11, is cut off.
        if (depth == 10)
        {
            EXPECT_EQ(number, nullptr);
        }
        else
        {
            ASSERT_NE(number, nullptr) << depth;
            EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(number)), depth);
        }
        object = mono_array_get(array, MonoObject*, 1);
    }
    EXPECT_EQ(object, nullptr);
}
