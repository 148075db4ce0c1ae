// Native bodies of the QueltEngine.GUIText and Font internal calls (tables: GUIText.bindings,
// Font.bindings). Each resolves its object first (a destroyed one raises the null-reference
// exception); material, font and camera arguments may be null or destroyed and pass as none.
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"

#include <string>
#include <vector>

// ---- GUIText ----

void GUIText_Set_Custom_PropText(Reference<GUIText> self, MonoString* value)
{
    GUIText& text = self.GetReference();
    text.SetText(MonoStringToCpp(value));
}

// The drawing material, as this text's own copy, made on first read and kept as its material. With
// no drawing material the built-in font's material stands in (the built-in table has no "Font.mat");
// without that too the answer is null and nothing is copied.
MonoObject* GUIText_Get_Custom_PropMaterial(Reference<GUIText> self)
{
    GUIText& text = self.GetReference();
    Quelt::Material* material = text.GetMaterial();
    if (material == nullptr)
        material = GetBuiltinResource<Quelt::Material>("Arial.ttf");
    if (material == nullptr)
        return nullptr;
    Quelt::Material* instance = Quelt::Material::GetInstantiatedMaterial(material, text, false);
    if (instance != nullptr && instance != material)
        text.SetMaterial(instance);
    return ObjectToMonoObject(instance);
}

void GUIText_Set_Custom_PropMaterial(Reference<GUIText> self, Reference<Quelt::Material> value)
{
    GUIText& text = self.GetReference();
    text.SetMaterial(value.GetPtr());
}

void GUIText_CUSTOM_Internal_SetPixelOffset(MonoObject* self, Vector2f& p)
{
    Object* text = self != nullptr ? ResolveWrapper(self, ClassID(GUIText)) : nullptr;
    if (text == nullptr)
        RaiseNullExceptionObject(self);
    static_cast<GUIText*>(text)->SetPixelOffset(p);
}

// Stored by instance ID without resolving, so a font loaded later still counts.
void GUIText_SetFont(Reference<GUIText> self, Reference<Font> value)
{
    GUIText& text = self.GetReference();
    PPtr<Font> font;
    font.SetInstanceID(value.GetInstanceID());
    text.SetFont(font);
}

// The anchor and alignment are 16-bit: stored narrowed, read back sign-extended.
SInt32 GUIText_GetAlignment(Reference<GUIText> self)
{
    return self.GetReference().GetAlignment();
}

// ---- Font ----

// Stored by instance ID without resolving; the glyph tables are not rebuilt.
void Font_SetMaterial(Reference<Font> self, Reference<Quelt::Material> value)
{
    Font& font = self.GetReference();
    PPtr<Quelt::Material> material;
    material.SetInstanceID(value.GetInstanceID());
    font.SetMaterial(material);
}

MonoArray* Font_Get_Custom_PropFontNames(Reference<Font> self)
{
    const std::vector<std::string>& names = self.GetReference().GetFontNames();
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, MonoStringNew(names[i]));
    return array;
}

// A null array is an empty list and a null element an empty name.
void Font_Set_Custom_PropFontNames(Reference<Font> self, MonoArray* value)
{
    Font& font = self.GetReference();
    std::vector<std::string> names;
    const size_t count = value != nullptr ? mono_array_length(value) : 0;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i)
        names.push_back(MonoStringToCpp(mono_array_get(value, MonoString*, i)));
    font.SetFontNames(names);
}

MonoBoolean Font_CUSTOM_HasCharacter(Reference<Font> self, UInt16 c)
{
    return self.GetReference().HasCharacter(c, 0, 0);
}
