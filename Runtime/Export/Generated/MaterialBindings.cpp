// Native bodies of the QueltEngine.Material internal calls (table: Material.bindings).
#include "Runtime/Export/Generated/MaterialBindings.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

namespace
{
ScriptPassState s_PassState;
} // namespace

const ScriptPassState& GetScriptPassState()
{
    return s_PassState;
}

SInt32 Material_GetPassCount(Reference<Quelt::Material> self)
{
    return self.GetReference().GetPassCount();
}

MonoBoolean Material_CUSTOM_SetPass(Reference<Quelt::Material> self, SInt32 pass)
{
    Quelt::Material& material = self.GetReference();
    const int passCount = material.GetPassCount();
    if (pass < 0 || pass >= passCount)
    {
        ErrorString(
            Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                   pass, material.GetName(), passCount));
        return false;
    }
    if (!CheckShouldRenderPass(pass, material))
        return false;
    s_PassState.shader = material.GetShaderPPtr();
    s_PassState.channels = material.SetPass(pass);
    return s_PassState.channels != nullptr;
}

MonoObject* Material_GetShader(Reference<Quelt::Material> self)
{
    return ObjectToMonoObjectImpl(self.GetReference().GetShader());
}

void Material_SetShader(Reference<Quelt::Material> self, Reference<Shader> value)
{
    self.GetReference().SetShader(value.GetPtr());
}

// ---- colours by property name; a name the shader lacks reads as black and is still stored ----

void Material_CUSTOM_GetColor(Reference<Quelt::Material> self, MonoString* propertyName, ColorRGBAf& value)
{
    value = self.GetReference().GetColor(Vorlex::FastPropertyName(MonoStringToCpp(propertyName).c_str()));
}

void Material_CUSTOM_SetColor(Reference<Quelt::Material> self, MonoString* propertyName, ColorRGBAf& color)
{
    self.GetReference().SetColor(Vorlex::FastPropertyName(MonoStringToCpp(propertyName).c_str()), color);
}

// ---- creation: the new managed object is bound to the new material, also when none was made ----

void Material_CUSTOM_Internal_CreateWithString(Reference<Quelt::Material> self, MonoString* contents)
{
    Quelt::Material* material = Quelt::Material::CreateMaterial(MonoStringToCpp(contents).c_str(), 0);
    if (material != nullptr)
    {
        PreventCleanupInPlaymodeWorkaround(material);
        PreventCleanupInPlaymodeWorkaround(static_cast<Shader*>(material->GetShaderPPtr()));
    }
    SetWrappedPtr(self.GetScriptingObject(), material);
}

void Material_CUSTOM_Internal_CreateWithShader(Reference<Quelt::Material> self, Reference<Shader> shader)
{
    Quelt::Material* material = Quelt::Material::CreateMaterial(shader.GetReference(), 0);
    PreventCleanupInPlaymodeWorkaround(material);
    SetWrappedPtr(self.GetScriptingObject(), material);
}

void Material_CUSTOM_Internal_CreateWithMaterial(Reference<Quelt::Material> self,
                                                 Reference<Quelt::Material> source)
{
    Quelt::Material* material = Quelt::Material::CreateMaterial(source.GetReference(), 0);
    PreventCleanupInPlaymodeWorkaround(material);
    SetWrappedPtr(self.GetScriptingObject(), material);
}
