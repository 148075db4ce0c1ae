#pragma once
// The engine core, time, delayed calls and the embedded runtime, started once for the whole binary
// (one runtime per process), with a script manager that has loaded QueltEngine.dll and the test
// scripts. Frames are driven in the frame loop's order: time, frame-start calls, fixed steps (fixed
// behaviours, fixed-step calls), Update, after-update calls, LateUpdate, after-update calls again,
// end-of-frame calls, then the main-thread releases.
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"
#include <string>
#include <vector>

class MonoBehaviour;
class MonoScript;
namespace Quelt
{
class GameObject;
}

namespace LifecycleTest
{
MonoClass* ScriptClass(const char* name);
MonoScript& Script(const char* className);
// Invokes a static method of QueltLifecycleTest.<klass>; a thrown exception fails the test.
MonoObject* CallStatic(const char* klass, const char* method, std::vector<void*> args = {});
std::string CallStaticString(const char* klass, const char* method, std::vector<void*> args = {});
bool CallStaticBool(const char* klass, const char* method, std::vector<void*> args = {});
// What the scripts traced since the last call, joined with ','.
std::string TakeTrace();
void AddTrace(const std::string& entry);

// An active game object with a Transform, and a script component added to it (null on refusal).
Quelt::GameObject& NewGameObject(const char* name);
MonoBehaviour* AddScript(Quelt::GameObject& gameObject, const char* className);

// One frame of 20 ms; when `mark` is set, the trace gets "F" + frame number first.
void Frame(bool mark = false);
void Frames(int count, bool mark = false);
int FrameNumber();

} // namespace LifecycleTest
