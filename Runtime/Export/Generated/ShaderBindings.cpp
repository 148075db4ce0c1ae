// Native bodies of the QueltEngine.Shader internal calls (table: Shader.bindings). A null keyword or
// texture name changes nothing.
#include "External/vorlex/ShaderKeywords.h"
#include "Runtime/Export/Generated/MaterialPropertyBlockBindings.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

MonoObject* Shader_CUSTOM_Find(MonoString* name)
{
    ScriptMapper* mapper = FindScriptMapper();
    // Without a mapper there is nowhere to search, and the script gets null just as it may for a
    // missing shader.
    return mapper != nullptr ? ObjectToMonoObjectImpl(mapper->FindShader(MonoStringToCpp(name))) : nullptr;
}

MonoObject* Shader_CUSTOM_FindBuiltin(MonoString* name)
{
    return ObjectToMonoObjectImpl(GetBuiltinResource<Shader>(MonoStringToCpp(name)));
}

SInt32 Shader_CUSTOM_PropertyToID(MonoString* name)
{
    return MonoStringToProperty(name).index;
}

SInt32 Shader_GetRenderQueue(Reference<Shader> self)
{
    // The queue comes from the shader's own parsed form, else from the default shader's, else it
    // is 2000. A null or destroyed shader raises before any of these is tried.
    const Vorlex::IntShader* parsed = self.GetReference().GetParsedShader();
    if (parsed == nullptr)
        parsed = Shader::GetDefaultParsedShader();
    return parsed != nullptr ? parsed->GetRenderQueue() : 2000;
}

// The global sheet exists while the shader runtime runs (Runtime/Shaders/ShaderRuntimeHooks.h); without
// it the setters change nothing.
void Shader_CUSTOM_SetGlobalColor(MonoString* propertyName, ColorRGBAf& color)
{
    // SetVector() takes plain floats, so the colour is laid out in the order r, g, b, a.
    const float value[4] = {color.r, color.g, color.b, color.a};
    // The sheet is tested first, so without it the name is not even turned into a property.
    if (Vorlex::g_GlobalProperties != nullptr)
        Vorlex::g_GlobalProperties->SetVector(MonoStringToProperty(propertyName), value);
}

void Shader_CUSTOM_SetGlobalFloat(MonoString* propertyName, float value)
{
    if (Vorlex::g_GlobalProperties != nullptr)
        Vorlex::g_GlobalProperties->SetFloat(MonoStringToProperty(propertyName), value);
}

void Shader_CUSTOM_SetGlobalTexture(MonoString* propertyName, Reference<Texture> texture)
{
    // Resolved before the sheet is tested, so a null texture raises in either case. A script
    // therefore can't clear a global texture by passing null.
    Texture& resolved = texture.GetReference();
    if (Vorlex::g_GlobalProperties != nullptr)
        Vorlex::g_GlobalProperties->SetTexture(MonoStringToProperty(propertyName), &resolved);
}

void Shader_CUSTOM_SetGlobalMatrix(MonoString* propertyName, Matrix4x4f& matrix)
{
    if (Vorlex::g_GlobalProperties != nullptr)
        Vorlex::g_GlobalProperties->SetMatrix(MonoStringToProperty(propertyName), matrix);
}

void Shader_CUSTOM_EnableKeyword(MonoString* keyword)
{
    // The test comes before the conversion to a C++ string, so a null never turns into a keyword.
    if (keyword != nullptr)
        keywords::Enable(MonoStringToCpp(keyword));
}

void Shader_CUSTOM_DisableKeyword(MonoString* keyword)
{
    if (keyword != nullptr)
        keywords::Disable(MonoStringToCpp(keyword));
}

void Shader_CUSTOM_SetGlobalTexGenMode(MonoString* propertyName, SInt32 mode)
{
    // Both tests must come before GetOrCreateTextureProperty(), which would otherwise add an entry
    // for a name that was never given.
    if (propertyName == nullptr || Vorlex::g_GlobalProperties == nullptr)
        return;
    // Creates the texture property when it is missing, so a script may set the mode before it sets
    // the texture.
    Vorlex::g_GlobalProperties->GetOrCreateTextureProperty(MonoStringToProperty(propertyName))
        .texEnv->SetTexGen(static_cast<TexGenMode>(mode));
}

void Shader_CUSTOM_SetGlobalTextureMatrixName(MonoString* propertyName, MonoString* matrixName)
{
    // The matrix name is tested here as well, so that a null one does not leave behind a newly
    // created texture property without its matrix.
    if (propertyName == nullptr || matrixName == nullptr || Vorlex::g_GlobalProperties == nullptr)
        return;
    // Only the name of the matrix property is stored with the texture; no matrix values pass
    // through here.
    Vorlex::g_GlobalProperties->GetOrCreateTextureProperty(MonoStringToProperty(propertyName))
        .texEnv->SetMatrixName(MonoStringToProperty(matrixName));
}
