#pragma once
// The engine core and the embedded runtime, started once for the whole binary (one runtime per
// process), with a script manager that has loaded QueltEngine.dll and the field-test scripts.
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Support/LogCapture.h"
#include <string>
#include <vector>

class MonoBehaviour;
class MonoScript;

namespace MonoFieldsTest
{
typedef std::vector<UInt8> Bytes;

MonoClass* ScriptClass(const char* name);
// The runtime script asset of a fixture class (one per class, kept for the process).
MonoScript* Script(const char* className);
// A script component with a fresh instance of the fixture class.
MonoBehaviour* MakeBehaviour(const char* className);
// A plain engine object (a game object) and its wrapper's instance ID.
Object* MakeEngineObject();

// Field access by name on a managed object.
MonoClassField* Field(MonoObject* object, const char* name);
int GetInt(MonoObject* object, const char* name);
void SetInt(MonoObject* object, const char* name, int value);
MonoObject* GetObject(MonoObject* object, const char* name);
void SetObject(MonoObject* object, const char* name, MonoObject* value);
std::string GetString(MonoObject* object, const char* name);
// Calls an instance or static method of the object's class (static: `object` null, class given).
MonoObject* Call(MonoObject* object, const char* method, std::vector<void*> args = {},
                 MonoClass* klass = nullptr);
int CallInt(MonoObject* object, const char* method, std::vector<void*> args = {});

// The script data alone (no engine fields) through the four transfer kinds.
Bytes WriteScriptData(MonoObject* instance);
// True when the read stayed within the bytes.
bool ReadScriptData(MonoObject* instance, const Bytes& bytes);
TypeTree ScriptTypeTree(MonoObject* instance);

Bytes Int32s(std::initializer_list<SInt32> values);

// While alive, references in serialized files are written as (0, instance ID) and read back so.
class IdentityFileReferences
{
public:
    IdentityFileReferences();
    ~IdentityFileReferences();
};
} // namespace MonoFieldsTest
