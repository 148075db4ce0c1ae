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
#include "Runtime/Export/Generated/MaterialPropertyBlockBindings.h"
#include "Runtime/Graphics/Texture.h"

#include <cmath>
#include <cstdarg>

namespace
{
// Serves scripts' materials: selecting a pass, creating materials, and reading, writing, blending
// or copying their properties. SetPass fills this one shared record with a shader and its
// channels, and the immediate mesh draws read it later, so a script must set a pass before such a
// draw. The creators make a native material and bind it to the managed object that called. The
// property calls share one path: resolve the material, convert the name, then forward.
ScriptPassState s_PassState;
} // namespace

// Readers get a const reference to the static record, so they see whatever the latest successful
// or failed selection left there, not a snapshot.
const ScriptPassState& GetScriptPassState()
{
    return s_PassState;
}

// Selects a pass for later immediate draws and answers whether the material gave channels for it.
// The two early returns leave the shared record untouched, so it still describes the pass chosen
// before.
MonoBoolean Material_CUSTOM_SetPass(Reference<Quelt::Material> self, SInt32 pass)
{
    Quelt::Material& material = self.GetReference();
    const int passCount = material.GetPassCount();
    // Pass numbers start at 0: with 2 passes, 0 and 1 go through, while -1 and 2 are logged and
    // answer false.
    if (pass < 0 || pass >= passCount)
    {
        ErrorString(
            Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                   pass, material.GetName(), passCount));
        return false;
    }
    // A pass refused here answers false without a log from this function.
    if (!CheckShouldRenderPass(pass, material))
        return false;
    s_PassState.shader = material.GetShaderPPtr();
    // Shader and channels are stored as a pair from the same material. A null result replaces the
    // old channels too, so the next immediate draw is refused instead of using the earlier pass.
    s_PassState.channels = material.SetPass(pass);
    return s_PassState.channels != nullptr;
}

// ---- creation: the new managed object is bound to the new material, also when none was made ----

void Material_CUSTOM_Internal_CreateWithString(Reference<Quelt::Material> self, MonoString* contents)
{
    // Creation from text can yield null, so the result is tested before its shader is asked for.
    Quelt::Material* material = Quelt::Material::CreateMaterial(MonoStringToCpp(contents).c_str(), 0);
    if (material != nullptr)
    {
        PreventCleanupInPlaymodeWorkaround(material);
        // The shader is protected along with the material here. The other two creators start from
        // an existing shader or material and protect the new material alone.
        PreventCleanupInPlaymodeWorkaround(static_cast<Shader*>(material->GetShaderPPtr()));
    }
    // Uses the managed object itself, not GetReference, because the wrapper has no native material
    // until this call binds one.
    SetWrappedPtr(self.GetScriptingObject(), material);
}

void Material_CUSTOM_Internal_CreateWithShader(Reference<Quelt::Material> self, Reference<Shader> shader)
{
    // A missing shader raises in GetReference before anything is created, so the wrapper is then
    // left unbound.
    Quelt::Material* material = Quelt::Material::CreateMaterial(shader.GetReference(), 0);
    PreventCleanupInPlaymodeWorkaround(material);
    SetWrappedPtr(self.GetScriptingObject(), material);
}

void Material_CUSTOM_Internal_CreateWithMaterial(Reference<Quelt::Material> self,
                                                 Reference<Quelt::Material> source)
{
    // The source is resolved first, so a missing one raises before a new material exists.
    Quelt::Material* material = Quelt::Material::CreateMaterial(source.GetReference(), 0);
    PreventCleanupInPlaymodeWorkaround(material);
    SetWrappedPtr(self.GetScriptingObject(), material);
}

// ---- render queue, tags and named properties ----

namespace
{
// Declared apart from its body because the compiler does not accept the format attribute in this
// position on a definition. The attribute has calls checked like printf: argument 1 is the format,
// the values start at 2.
[[noreturn]] void RaiseArgumentNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseArgumentNullException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseDotNetExceptionImpl("System", "ArgumentNullException", format, arguments);
}

// A null name never reaches the name conversion: it raises, after the material was resolved.
Vorlex::FastPropertyName PropertyName(MonoString* name)
{
    if (name == nullptr)
        RaiseArgumentNullException("Value cannot be null.\nParameter name: propertyName");
    return MonoStringToProperty(name);
}
} // namespace

MonoString* Material_CUSTOM_GetTag(Reference<Quelt::Material> self, MonoString* tag,
                                   MonoBoolean searchFallbacks, MonoString* defaultValue)
{
    Quelt::Material& material = self.GetReference();
    // The engine's flag has the opposite sense, hence the negation: a script's true for
    // searchFallbacks is passed as false.
    return MonoStringNew(
        material.GetTag(MonoStringToCpp(tag), !searchFallbacks, MonoStringToCpp(defaultValue)));
}

void Material_CUSTOM_SetColor(Reference<Quelt::Material> self, MonoString* propertyName, ColorRGBAf& color)
{
    // Resolving the material in its own statement fixes the order of errors: with both a missing
    // material and a null name, the material's exception is the one raised. The other property
    // calls do the same.
    Quelt::Material& material = self.GetReference();
    material.SetColor(PropertyName(propertyName), color);
}

void Material_CUSTOM_GetColor(Reference<Quelt::Material> self, MonoString* propertyName, ColorRGBAf& color)
{
    Quelt::Material& material = self.GetReference();
    // The output is assigned only after material and name have both been accepted, so a raise
    // leaves the caller's value as it was.
    color = material.GetColor(PropertyName(propertyName));
}

void Material_CUSTOM_SetFloat(Reference<Quelt::Material> self, MonoString* propertyName, float value)
{
    Quelt::Material& material = self.GetReference();
    material.SetFloat(PropertyName(propertyName), value);
}

float Material_CUSTOM_GetFloat(Reference<Quelt::Material> self, MonoString* propertyName)
{
    Quelt::Material& material = self.GetReference();
    return material.GetFloat(PropertyName(propertyName));
}

MonoBoolean Material_CUSTOM_HasProperty(Reference<Quelt::Material> self, MonoString* propertyName)
{
    Quelt::Material& material = self.GetReference();
    // A null name raises here as well, it does not answer false.
    return material.HasProperty(PropertyName(propertyName));
}

void Material_CUSTOM_SetMatrix(Reference<Quelt::Material> self, MonoString* propertyName, Matrix4x4f& matrix)
{
    Quelt::Material& material = self.GetReference();
    material.SetMatrix(PropertyName(propertyName), matrix);
}

void Material_CUSTOM_GetMatrix(Reference<Quelt::Material> self, MonoString* propertyName, Matrix4x4f& matrix)
{
    Quelt::Material& material = self.GetReference();
    matrix = material.GetMatrix(PropertyName(propertyName));
}

void Material_CUSTOM_SetTexture(Reference<Quelt::Material> self, MonoString* propertyName,
                                Reference<Texture> texture)
{
    Quelt::Material& material = self.GetReference();
    // GetPtr lets a null or destroyed texture reach the setter as null, where GetReference would
    // raise.
    material.SetTexture(PropertyName(propertyName), texture.GetPtr());
}

MonoObject* Material_CUSTOM_GetTexture(Reference<Quelt::Material> self, MonoString* propertyName)
{
    Quelt::Material& material = self.GetReference();
    return ObjectToMonoObjectImpl(material.GetTexture(PropertyName(propertyName)));
}

void Material_CUSTOM_SetTextureOffset(Reference<Quelt::Material> self, MonoString* propertyName,
                                      Vector2f& offset)
{
    Quelt::Material& material = self.GetReference();
    material.SetTextureOffset(PropertyName(propertyName), offset);
}

void Material_CUSTOM_Internal_GetTextureOffset(Reference<Quelt::Material> self, MonoString* propertyName,
                                               Vector2f& offset)
{
    Quelt::Material& material = self.GetReference();
    offset = material.GetTextureOffset(PropertyName(propertyName));
}

void Material_CUSTOM_SetTextureScale(Reference<Quelt::Material> self, MonoString* propertyName,
                                     Vector2f& scale)
{
    Quelt::Material& material = self.GetReference();
    material.SetTextureScale(PropertyName(propertyName), scale);
}

void Material_CUSTOM_Internal_GetTextureScale(Reference<Quelt::Material> self, MonoString* propertyName,
                                              Vector2f& scale)
{
    Quelt::Material& material = self.GetReference();
    scale = material.GetTextureScale(PropertyName(propertyName));
}

void Material_CUSTOM_Internal_GetTexturePivot(Reference<Quelt::Material> self, MonoString* propertyName,
                                              Vector2f& pivot)
{
    Quelt::Material& material = self.GetReference();
    pivot = material.GetTexturePivot(PropertyName(propertyName));
}

void Material_CUSTOM_Lerp(Reference<Quelt::Material> self, Reference<Quelt::Material> start,
                          Reference<Quelt::Material> end, float t)
{
    // All three materials are resolved before blending starts, so a missing one raises while this
    // material's properties are still unchanged.
    Quelt::Material& material = self.GetReference();
    Quelt::Material& from = start.GetReference();
    Quelt::Material& to = end.GetReference();
    // A NaN weight would survive the clamp to [0, 1].
    material.LerpProperties(from, to, std::isnan(t) ? 0.0f : t);
}

void Material_CUSTOM_CopyPropertiesFromMaterial(Reference<Quelt::Material> self,
                                                Reference<Quelt::Material> source)
{
    // The source first: a missing one is logged even when this material is gone too.
    Quelt::Material* other = source.GetPtr();
    if (other == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    // The two failures differ: a missing source is logged and the call returns, while a missing
    // target raises here.
    self.GetReference().CopyPropertiesFromMaterial(*other);
}
