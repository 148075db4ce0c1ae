/*
 * Delivers the queued web messages to scripts, one frame's batch at a time. ProcessSendMessages
 * finds each message's target by object path, has VariantToMonoObject turn the carried value into
 * a managed object, and hands both to SendMonoMessage. VariantToMonoObject and Convert call each
 * other for nested arrays, with the file-wide s_Depth counting how deep they are.
 */
#include "Runtime/Misc/WebScripting.h"

#include "Runtime/Mono/MonoIncludes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int kMaxDepth = 10;
int s_Depth = 0;

// Null stands for a missing manager, a type not handled here and a level too deep alike, so a
// receiver can't tell them apart.
MonoObject* Convert(const VariantValue& value)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const CommonMonoClasses& classes = manager->GetCommonClasses();
    switch (value.type)
    {
    case VariantValue::kInt:
    {
        int32_t number = value.intValue;
        return mono_value_box(mono_domain_get(), classes.int32, &number);
    }
    case VariantValue::kFloat:
    {
        float number = value.floatValue;
        return mono_value_box(mono_domain_get(), classes.floatSingle, &number);
    }
    case VariantValue::kString:
        return reinterpret_cast<MonoObject*>(MonoStringNew(value.stringValue.c_str()));
    case VariantValue::kArray:
    {
        // The elements are typed as plain objects because one array may mix boxed numbers, strings
        // and further arrays.
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_object_class(), value.array.size());
        for (size_t i = 0; i < value.array.size(); ++i)
            mono_array_setref(array, i, VariantToMonoObject(value.array[i]));
        return reinterpret_cast<MonoObject*>(array);
    }
    default:
        return nullptr;
    }
}
} // namespace

MonoObject* VariantToMonoObject(const VariantValue& value)
{
    ++s_Depth;
    // The outermost value is level 1, so arrays nest down to level 10 and a value at level 11
    // becomes null, while its siblings higher up are kept.
    MonoObject* result = s_Depth > kMaxDepth ? nullptr : Convert(value);
    --s_Depth;
    return result;
}

void WebScripting::ProcessSendMessages()
{
    // Held until the function returns, script calls included: another thread that wants m_Mutex
    // waits for the whole batch.
    Mutex::AutoLock lock(m_Mutex);
    // Taken out first: a message appended by a receiver waits for the next frame.
    std::vector<WebMessage> messages;
    messages.swap(m_Messages);
    for (const WebMessage& message : messages)
    {
        Transform* transform = FindActiveTransformWithPath(message.objectPath.c_str());
        if (transform == nullptr)
        {
            printf_console("SendMessage: object %s not found!\n", message.objectPath.c_str());
            continue;
        }
        MonoObject* argument = VariantToMonoObject(message.value);
        if (!SendMonoMessage(transform->GetGameObject(), message.functionName.c_str(), argument, 1))
            printf_console("SendMessage: object %s does not have receiver for function %s!\n",
                           message.objectPath.c_str(), message.functionName.c_str());
    }
}
