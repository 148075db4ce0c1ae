#pragma once
// The embedded runtime, started once for the whole binary (one runtime per process) through the
// engine's own start-up, which registers every internal call; QueltEngine.dll and the test scripts
// are loaded into its domain. Members are named by the runtime's method descriptions with the class's
// namespace and unqualified parameter types: "QueltEngine.Vector3:Dot(Vector3,Vector3)",
// "QueltMathTest.Scripts:SetRowPastTheEnd()" (single, int, bool, single& for float, int, bool, ref
// float).
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace MathTest
{
MonoMethod* Method(const char* description);

// Runs the member on `self` (a pointer to the value for a value type's member, null for a static
// one) with pointers to the arguments. *exception receives what it threw; without `exception` a
// throw fails the test.
MonoObject* Invoke(const char* description, void* self, std::vector<void*> args,
                   MonoObject** exception = nullptr);

// The class name of what the member threw, "" when it returned.
std::string Thrown(const char* description, void* self, std::vector<void*> args);

template <class R> R Unbox(MonoObject* boxed)
{
    R value{};
    if (boxed == nullptr)
        ADD_FAILURE() << "no result";
    else
        value = *static_cast<R*>(mono_object_unbox(boxed));
    return value;
}

template <> inline bool Unbox<bool>(MonoObject* boxed)
{
    return Unbox<MonoBoolean>(boxed) != 0;
}

// The runtime takes a value by its address and a managed object (MonoArray*, MonoString*...) as itself.
template <class A> void* Argument(A& value)
{
    if constexpr (std::is_pointer_v<A>)
        return value;
    else
        return &value;
}

// A static member called with its arguments by value; the result unboxed.
template <class R, class... A> R Call(const char* description, A... args)
{
    std::vector<void*> pointers = {Argument(args)...};
    MonoObject* result = Invoke(description, nullptr, pointers);
    if constexpr (!std::is_void_v<R>)
        return Unbox<R>(result);
}

// An instance member of a value type, run on `self` itself (setters and in-place members change it).
template <class R, class T, class... A> R CallOn(const char* description, T& self, A... args)
{
    std::vector<void*> pointers = {Argument(args)...};
    MonoObject* result = Invoke(description, &self, pointers);
    if constexpr (!std::is_void_v<R>)
        return Unbox<R>(result);
}

// A QueltEngine value type boxed, as a script passes it to Equals(object).
MonoObject* Box(const char* engineClass, void* value);
// The text of a managed string result.
std::string Text(MonoObject* managedString);

// A value built by one of its type's constructors, which the runtime runs on the value in place.
template <class T, class... A> T Construct(const char* description, A... args)
{
    T value{};
    CallOn<void>(description, value, args...);
    return value;
}

// Units in the last place between two floats of the same sign; a large number otherwise.
int64_t UlpDistance(float a, float b);
} // namespace MathTest

// How failures print the engine records that stand for the managed values.
inline std::ostream& operator<<(std::ostream& out, const Vector2f& v)
{
    return out << "(" << v.x << ", " << v.y << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Vector3f& v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Vector4f& v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Quaternionf& q)
{
    return out << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline std::ostream& operator<<(std::ostream& out, const ColorRGBAf& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
