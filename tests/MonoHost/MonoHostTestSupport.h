#pragma once
// The engine core and the embedded runtime, started once for the whole binary (one runtime per
// process), with a script manager that has loaded QueltEngine.dll and the test script assembly.
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"
#include <string>
#include <vector>

class MonoManager;

namespace MonoHostTest
{
MonoManager& Manager();
MonoImage* ScriptsImage();
MonoClass* ScriptClass(const char* name);
// Invokes QueltHostTest.Calls::<method>; *exception receives what it threw.
MonoObject* Invoke(const char* method, std::vector<void*> args, MonoObject** exception = nullptr);
std::string StringProperty(MonoObject* object, const char* property);

} // namespace MonoHostTest
