// Native bodies of the QueltEngine.Shader internal calls (table: Shader.bindings).
#include "Runtime/Export/Generated/MaterialPropertyBlockBindings.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

MonoObject* Shader_CUSTOM_Find(MonoString* name)
{
    ScriptMapper* mapper = FindScriptMapper();
    return mapper != nullptr ? ObjectToMonoObjectImpl(mapper->FindShader(MonoStringToCpp(name))) : nullptr;
}

MonoObject* Shader_CUSTOM_FindBuiltin(MonoString* name)
{
    return ObjectToMonoObjectImpl(GetBuiltinResource<Shader>(MonoStringToCpp(name)));
}

MonoBoolean Shader_IsSupported(Reference<Shader> self)
{
    return self.GetReference().IsSupported();
}

SInt32 Shader_CUSTOM_PropertyToID(MonoString* name)
{
    return MonoStringToProperty(name).index;
}
