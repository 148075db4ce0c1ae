// Native bodies of the QueltEngine.Object internal calls (table: Object.bindings).
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Serialize/CloneObject.h"

// A side counts as null when it does not resolve to a live (or loadable) engine object; two sides
// that both resolve are equal when they carry the same instance ID.
MonoBoolean Object_CUSTOM_CompareBaseObjects(Reference<Object> lhs, Reference<Object> rhs)
{
    const bool lhsNull = lhs.GetPtr() == nullptr;
    const bool rhsNull = rhs.GetPtr() == nullptr;
    if (lhsNull || rhsNull)
        return lhsNull && rhsNull;
    return lhs.GetInstanceID() == rhs.GetInstanceID();
}

void Object_Set_Custom_PropName(Reference<Object> self, MonoString* value)
{
    Object& object = self.GetReference();
    object.SetName(MonoStringToCpp(value).c_str());
}

MonoString* Object_CUSTOM_ToString(Reference<Object> self)
{
    return MonoStringNew(QueltObjectToString(self.GetPtr()));
}

// The source is resolved before anything is cloned: a destroyed source raises the null-reference
// exception and leaves nothing behind. The clones are awake (scripts: Awake and OnEnable have run)
// when the wrapper is handed back; a clone that a script destroyed during that awake answers null.
MonoObject* Object_CUSTOM_Internal_CloneSingle(Reference<Object> data)
{
    Object& source = data.GetReference();
    return ObjectToMonoObject(CloneObject(source));
}

MonoObject* Object_CUSTOM_Internal_InstantiateSingle(Reference<Object> data, Vector3f& pos, Quaternionf& rot)
{
    Object& source = data.GetReference();
    return ObjectToMonoObject(InstantiateObject(source, pos, rot));
}

void Object_CUSTOM_DontDestroyOnLoad(Reference<Object> target)
{
    if (Object* object = target.GetPtr())
        DontDestroyOnLoad(object);
}
