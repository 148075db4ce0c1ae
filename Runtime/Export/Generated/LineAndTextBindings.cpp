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

SInt32 TextMesh_GetFontSize(Reference<TextMesh> self)
{
    return self.GetReference().GetFontSize();
}

void TextMesh_SetFontSize(Reference<TextMesh> self, SInt32 value)
{
    self.GetReference().SetFontSize(value);
}

SInt32 TextMesh_GetFontStyle(Reference<TextMesh> self)
{
    return self.GetReference().GetFontStyle();
}

void TextMesh_SetFontStyle(Reference<TextMesh> self, SInt32 value)
{
    self.GetReference().SetFontStyle(value);
}

float TextMesh_GetOffsetZ(Reference<TextMesh> self)
{
    return self.GetReference().GetOffsetZ();
}

void TextMesh_SetOffsetZ(Reference<TextMesh> self, float value)
{
    self.GetReference().SetOffsetZ(value);
}

float TextMesh_GetCharacterSize(Reference<TextMesh> self)
{
    return self.GetReference().GetCharacterSize();
}

void TextMesh_SetCharacterSize(Reference<TextMesh> self, float value)
{
    self.GetReference().SetCharacterSize(value);
}

float TextMesh_GetLineSpacing(Reference<TextMesh> self)
{
    return self.GetReference().GetLineSpacing();
}

void TextMesh_SetLineSpacing(Reference<TextMesh> self, float value)
{
    self.GetReference().SetLineSpacing(value);
}

float TextMesh_GetTabSize(Reference<TextMesh> self)
{
    return self.GetReference().GetTabSize();
}

void TextMesh_SetTabSize(Reference<TextMesh> self, float value)
{
    self.GetReference().SetTabSize(value);
}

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
