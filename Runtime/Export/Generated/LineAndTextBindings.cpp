// The bodies of the internal calls of QueltEngine.LineRenderer, TrailRenderer and TextMesh. Each
// resolves its component first (a destroyed one raises the null-reference exception) and forwards.
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"

// ---- LineRenderer ----

void LineRenderer_SetWidth(Reference<LineRenderer> self, float start, float end)
{
    self.GetReference().SetWidth(start, end);
}

void LineRenderer_SetColors(Reference<LineRenderer> self, ColorRGBAf& start, ColorRGBAf& end)
{
    self.GetReference().SetColors(ColorRGBA32(start), ColorRGBA32(end));
}

void LineRenderer_SetVertexCount(Reference<LineRenderer> self, SInt32 count)
{
    self.GetReference().SetVertexCount(count);
}

void LineRenderer_SetPosition(Reference<LineRenderer> self, SInt32 index, Vector3f& position)
{
    self.GetReference().SetPosition(index, position);
}

MonoBoolean LineRenderer_GetUseWorldSpace(Reference<LineRenderer> self)
{
    return self.GetReference().GetUseWorldSpace();
}

void LineRenderer_SetUseWorldSpace(Reference<LineRenderer> self, MonoBoolean value)
{
    self.GetReference().SetUseWorldSpace(value != 0);
}

// ---- TrailRenderer ----

float TrailRenderer_GetTime(Reference<TrailRenderer> self)
{
    return self.GetReference().GetTime();
}

void TrailRenderer_SetTime(Reference<TrailRenderer> self, float value)
{
    self.GetReference().SetTime(value);
}

float TrailRenderer_GetStartWidth(Reference<TrailRenderer> self)
{
    return self.GetReference().GetStartWidth();
}

void TrailRenderer_SetStartWidth(Reference<TrailRenderer> self, float value)
{
    self.GetReference().SetStartWidth(value);
}

float TrailRenderer_GetEndWidth(Reference<TrailRenderer> self)
{
    return self.GetReference().GetEndWidth();
}

void TrailRenderer_SetEndWidth(Reference<TrailRenderer> self, float value)
{
    self.GetReference().SetEndWidth(value);
}

MonoBoolean TrailRenderer_GetAutodestruct(Reference<TrailRenderer> self)
{
    return self.GetReference().GetAutodestruct();
}

// A script's true arms the trail afresh: it waits again for the trail to show before destroying.
void TrailRenderer_SetAutodestruct(Reference<TrailRenderer> self, MonoBoolean value)
{
    TrailRenderer& trail = self.GetReference();
    trail.SetAutodestruct(false);
    trail.SetAutodestruct(value != 0);
}

// ---- TextMesh ----

MonoString* TextMesh_Get_Custom_PropText(Reference<TextMesh> self)
{
    return MonoStringNew(self.GetReference().GetText());
}

void TextMesh_Set_Custom_PropText(Reference<TextMesh> self, MonoString* value)
{
    TextMesh& mesh = self.GetReference();
    mesh.SetText(MonoStringToCpp(value));
}

MonoObject* TextMesh_GetFont(Reference<TextMesh> self)
{
    return ObjectToMonoObject(self.GetReference().GetFont());
}

void TextMesh_SetFont(Reference<TextMesh> self, Reference<Font> value)
{
    TextMesh& mesh = self.GetReference();
    PPtr<Font> font;
    font.SetInstanceID(value.GetInstanceID());
    mesh.SetFont(font);
}

#define QUELT_TEXT_MESH_PROPERTY(NAME, TYPE)                                                                 \
    TYPE TextMesh_Get##NAME(Reference<TextMesh> self)                                                        \
    {                                                                                                        \
        return self.GetReference().Get##NAME();                                                              \
    }                                                                                                        \
    void TextMesh_Set##NAME(Reference<TextMesh> self, TYPE value)                                            \
    {                                                                                                        \
        self.GetReference().Set##NAME(value);                                                                \
    }
QUELT_TEXT_MESH_PROPERTY(FontSize, SInt32)
QUELT_TEXT_MESH_PROPERTY(FontStyle, SInt32)
QUELT_TEXT_MESH_PROPERTY(OffsetZ, float)
QUELT_TEXT_MESH_PROPERTY(CharacterSize, float)
QUELT_TEXT_MESH_PROPERTY(LineSpacing, float)
QUELT_TEXT_MESH_PROPERTY(TabSize, float)
#undef QUELT_TEXT_MESH_PROPERTY

// The anchor and alignment are 16-bit in the engine: narrowed on the way in, sign-extended out.
SInt32 TextMesh_GetAnchor(Reference<TextMesh> self)
{
    return self.GetReference().GetAnchor();
}

void TextMesh_SetAnchor(Reference<TextMesh> self, SInt32 value)
{
    self.GetReference().SetAnchor(static_cast<SInt16>(value));
}

SInt32 TextMesh_GetAlignment(Reference<TextMesh> self)
{
    return self.GetReference().GetAlignment();
}

void TextMesh_SetAlignment(Reference<TextMesh> self, SInt32 value)
{
    self.GetReference().SetAlignment(static_cast<SInt16>(value));
}
