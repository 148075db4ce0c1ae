/*
 * Carries strings, arrays and calls between native code and the Mono runtime. Text going to
 * managed code is decoded from UTF-8 with a strict sequence check and handed over as counted
 * UTF-16; text coming back tries a stack buffer for short ASCII before the runtime's converter.
 * Array creation goes through a small cache of array vtables, which is used on the main thread
 * only and must be reset before the classes or domain behind it go away. The remaining helpers run
 * constructors and argumentless methods, and attach or detach native threads.
 */
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Threads/Thread.h"

#include <cstring>
#include <vector>

namespace
{
constexpr int kFastAsciiLimit = 256;

// Length of the well-formed UTF-8 sequence at s (at most `left` bytes), 0 when it is not one.
size_t WellFormedSequenceLength(const unsigned char* s, size_t left, char32_t& code)
{
    const unsigned char c = s[0];
    if (c < 0x80)
    {
        code = c;
        return 1;
    }
    size_t length;
    char32_t minimum;
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    if (c >= 0xC2 && c <= 0xDF)
    {
        length = 2;
        code = c & 0x1F;
        minimum = 0x80;
    }
    else if (c >= 0xE0 && c <= 0xEF)
    {
        length = 3;
        code = c & 0x0F;
        minimum = 0x800;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        length = 4;
        code = c & 0x07;
        minimum = 0x10000;
    }
    else
        return 0;
    // Checked before the loop so that a sequence cut off by the end of the text is never read past
    // it.
    if (length > left)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (s[i] & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below the three-byte
    // minimum of 0x800; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}
} // namespace

std::u16string ConvertUtf8ToUtf16Replacing(const char* text, size_t length)
{
    std::u16string out;
    ConvertUtf8ToUtf16Replacing(text, length, out);
    return out;
}

void ConvertUtf8ToUtf16Replacing(const char* text, size_t length, std::u16string& out)
{
    // A text never has more UTF-16 units than UTF-8 bytes: the units are written in place and the
    // string cut to them afterwards.
    out.resize(length);
    char16_t* units = out.data();
    size_t written = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length)
    {
        if (s[i] < 0x80)
        {
            units[written++] = static_cast<char16_t>(s[i++]);
            continue;
        }
        char32_t code = 0;
        const size_t n = WellFormedSequenceLength(s + i, length - i, code);
        if (n == 0)
        {
            // Only one byte is consumed, so decoding picks up again at the next possible lead
            // byte: E2 82 41 becomes two U+FFFD followed by 'A'.
            units[written++] = u'\uFFFD';
            ++i;
            continue;
        }
        if (code >= 0x10000)
        {
            // Splits the value into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits 0x3D
            // give D83D and whose lower ten bits 0x200 give DE00.
            code -= 0x10000;
            units[written++] = static_cast<char16_t>(0xD800 + (code >> 10));
            units[written++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        }
        else
            units[written++] = static_cast<char16_t>(code);
        i += n;
    }
    out.resize(written);
}

bool IsValidUtf8(const char* text)
{
    if (text == nullptr)
        return false;
    const size_t length = std::strlen(text);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;)
    {
        char32_t code = 0;
        const size_t n = WellFormedSequenceLength(s + i, length - i, code);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

bool FastTestAndConvertUtf16ToAscii(char* output, const mono_unichar2* units, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        output[i] = static_cast<char>(units[i]);
    }
    return true;
}

void MonoStringToCpp(MonoString* string, std::string& result)
{
    result.clear();
    if (string == nullptr)
        return;
    const int length = mono_string_length(string);
    const mono_unichar2* units = mono_string_chars(string);
    // The buffer has no room for a terminator at 256 units, which is why the length is passed to
    // assign. If a unit of 128 or more turns up, the partly filled buffer is dropped and the
    // runtime converts the whole string.
    if (length <= kFastAsciiLimit)
    {
        char buffer[kFastAsciiLimit];
        if (FastTestAndConvertUtf16ToAscii(buffer, units, length))
        {
            result.assign(buffer, static_cast<size_t>(length));
            return;
        }
    }
    char* utf8 = mono_string_to_utf8(string);
    if (utf8 == nullptr)
        return;
    result.assign(utf8);
    // The runtime allocated this buffer, so it has to go back through mono_free once the text is
    // copied.
    mono_free(utf8);
}

std::string MonoStringToCpp(MonoString* string)
{
    std::string result;
    MonoStringToCpp(string, result);
    return result;
}

MonoString* MonoStringNew(const char* text)
{
    MonoDomain* domain = mono_domain_get();
    if (text == nullptr)
        return mono_string_empty(domain);
    // Kept per thread so that strings made often (a logged line's trace) do not allocate the units;
    // a very long text's storage is let go after its use.
    thread_local std::u16string units;
    ConvertUtf8ToUtf16Replacing(text, std::strlen(text), units);
    MonoString* made = mono_string_new_utf16(domain, reinterpret_cast<const mono_unichar2*>(units.data()),
                                             static_cast<int32_t>(units.size()));
    constexpr size_t kKeptUnits = 64 * 1024;
    // Swapping with a temporary gives the storage back, whereas clear() would keep the capacity.
    // The managed string has its own copy of the units by now.
    if (units.capacity() > kKeptUnits)
        std::u16string().swap(units);
    return made;
}

MonoString* MonoStringNew(const std::string& text)
{
    return MonoStringNew(text.c_str());
}

MonoString* MonoStringNewLength(const char* text, int length)
{
    if (text == nullptr || length <= 0)
        return MonoStringNew("");
    // The extra zero byte ends the text, because MonoStringNew measures it with strlen and the
    // source range need not be terminated.
    std::vector<char> copy(static_cast<size_t>(length) + 1, '\0');
    std::memcpy(copy.data(), text, static_cast<size_t>(length));
    return MonoStringNew(copy.data());
}

int mono_array_length_safe(MonoArray* array)
{
    return array ? static_cast<int>(mono_array_length(array)) : 0;
}

namespace
{
// One cache slot. The vtable belongs to the pair of element class and domain, so both have to
// match before it is used.
struct ArrayClassEntry
{
    MonoClass* elementClass = nullptr;
    MonoDomain* domain = nullptr;
    MonoVTable* arrayVTable = nullptr;
};
constexpr size_t kArrayClassCacheSize = 64;
// Each element class maps to one slot, and a class landing on an occupied slot replaces its entry.
// There is no lock: NewMonoArray turns other threads away before touching it.
ArrayClassEntry gArrayClassCache[kArrayClassCacheSize];

size_t ArrayClassSlot(const MonoClass* elementClass)
{
    const uintptr_t bits = reinterpret_cast<uintptr_t>(elementClass);
    // Drops the low four address bits, which alignment leaves mostly equal, and mixes in higher
    // ones. Address 0x1040 gives 0x104 ^ 0x2 = 0x106, masked to slot 6. The mask works only while
    // the cache size is a power of two.
    return static_cast<size_t>((bits >> 4) ^ (bits >> 11)) & (kArrayClassCacheSize - 1);
}
} // namespace

MonoArray* NewMonoArray(MonoClass* elementClass, uintptr_t count)
{
    if (elementClass == nullptr)
        return nullptr;
    MonoDomain* domain = mono_domain_get();
    if (!Thread::CurrentThreadIsMainThread())
        return mono_array_new(domain, elementClass, count);
    ArrayClassEntry& entry = gArrayClassCache[ArrayClassSlot(elementClass)];
    if (entry.elementClass != elementClass || entry.domain != domain)
    {
        MonoClass* arrayClass = mono_array_class_get(elementClass, 1);
        MonoVTable* vtable = arrayClass ? mono_class_vtable(domain, arrayClass) : nullptr;
        // The entry is filled only once a vtable exists, so a failed lookup leaves the slot's
        // earlier contents intact and usable.
        if (vtable == nullptr)
            return mono_array_new(domain, elementClass, count);
        entry.elementClass = elementClass;
        entry.domain = domain;
        entry.arrayVTable = vtable;
    }
    return mono_array_new_specific(entry.arrayVTable, count);
}

void ResetMonoArrayClassCache()
{
    for (ArrayClassEntry& entry : gArrayClassCache)
        entry = ArrayClassEntry();
}

MonoArray* CreateStructArray(const void* source, int count, MonoClass* elementClass)
{
    if (elementClass == nullptr)
        return nullptr;
    // A negative count has to become 0 before the cast to an unsigned size, where it would turn
    // into a huge request.
    if (source == nullptr || count < 0)
        count = 0;
    MonoArray* array = NewMonoArray(elementClass, static_cast<uintptr_t>(count));
    if (array && count > 0)
    {
        // The stride comes from the created array's class, so `source` must be packed with that
        // same element size: ten elements of 12 bytes copy 120 bytes.
        const int32_t elementSize =
            mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
        // Value elements without managed references: a plain copy needs no write barrier.
        std::memcpy(mono_array_addr_with_size(array, elementSize, 0), source,
                    static_cast<size_t>(elementSize) * static_cast<size_t>(count));
    }
    return array;
}

bool MonoObjectToBool(MonoObject* object)
{
    // The class must match exactly, since unboxing is meaningful only for a boxed value and the
    // byte is read as a boolean.
    if (object == nullptr || mono_object_get_class(object) != mono_get_boolean_class())
        return false;
    return *static_cast<MonoBoolean*>(mono_object_unbox(object)) != 0;
}

void mono_runtime_object_init_exception(MonoObject* object, MonoObject** exception)
{
    if (exception)
        *exception = nullptr;
    if (object == nullptr)
        return;
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        // Static constructors are named ".cctor" and so do not match here.
        if (std::strcmp(mono_method_get_name(method), ".ctor") != 0)
            continue;
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature == nullptr || mono_signature_get_param_count(signature) != 0)
            continue;
        // Passing a slot makes the runtime hand the exception back instead of letting it
        // propagate. When the caller gave no slot, it is dropped.
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(method, object, nullptr, &thrown);
        if (exception)
            *exception = thrown;
        return;
    }
}

void mono_runtime_object_init_log_exception(MonoObject* object)
{
    MonoObject* exception = nullptr;
    mono_runtime_object_init_exception(object, &exception);
    if (exception)
        LogException(exception, 0);
}

MonoObject* NewInstanceWithConstructor(MonoClass* klass)
{
    // mono_object_new only allocates zeroed storage and runs no constructor, hence the separate
    // step. The object is returned even if its constructor threw, so it may be only partly
    // initialised.
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (object != nullptr)
        mono_runtime_object_init_log_exception(object);
    return object;
}

void* ResolveMonoMethodPointer(MonoDomain*, MonoMethod*)
{
    return nullptr;
}

MonoObject* mono_runtime_invoke_profiled_fast(MonoMethod* method, void* entryPoint, MonoObject* target,
                                              MonoObject** exception, MonoClass*)
{
    if (entryPoint != nullptr)
    {
        // An entry point has to take the target first and the exception slot second, and return an
        // object reference as the runtime's invoke does.
        typedef MonoObject* (*Thunk)(MonoObject*, MonoObject**);
        return reinterpret_cast<Thunk>(entryPoint)(target, exception);
    }
    return mono_runtime_invoke(method, target, nullptr, exception);
}

bool mono_runtime_invoke_profiled_fast_bool(MonoMethod* method, void* entryPoint, MonoObject* target,
                                            MonoObject** exception, MonoClass* klass)
{
    MonoObject* local = nullptr;
    // An exception must be noticed even when the caller does not ask for it, so a local slot
    // stands in.
    MonoObject** slot = exception ? exception : &local;
    MonoObject* result = mono_runtime_invoke_profiled_fast(method, entryPoint, target, slot, klass);
    if (result == nullptr || *slot != nullptr)
        return false;
    return *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
}

bool AttachThreadToScriptingIfNeeded()
{
    if (mono_domain_get() != nullptr)
        return false;
    MonoDomain* root = mono_get_root_domain();
    // Without a root domain there is nothing to attach to. Answering false also keeps the caller
    // from detaching a thread that was never attached.
    if (root == nullptr)
        return false;
    mono_thread_attach(root);
    return true;
}

void DetachThreadFromScripting()
{
    if (mono_domain_get() != nullptr)
        mono_thread_detach(mono_thread_current());
}
