// Native bodies of the QueltEngine.Object internal calls (table: Object.bindings).
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/GameCode/GameObjectUtility.h"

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

MonoString* Object_Get_Custom_PropName(Reference<Object> self)
{
    return MonoStringNew(self.GetReference().GetName());
}

void Object_Set_Custom_PropName(Reference<Object> self, MonoString* value)
{
    Object& object = self.GetReference();
    object.SetName(MonoStringToCpp(value).c_str());
}

SInt32 Object_GetHideFlags(Reference<Object> self)
{
    return self.GetReference().GetHideFlags();
}

void Object_SetHideFlags(Reference<Object> self, SInt32 value)
{
    self.GetReference().SetHideFlags(value);
}

MonoString* Object_CUSTOM_ToString(Reference<Object> self)
{
    return MonoStringNew(QueltObjectToString(self.GetPtr()));
}
