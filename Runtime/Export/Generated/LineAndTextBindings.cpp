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

// ---- TrailRenderer ----

float TrailRenderer_GetTime(Reference<TrailRenderer> self)
{
    return self.GetReference().GetTime();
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

void TextMesh_SetFont(Reference<TextMesh> self, Reference<Font> value)
{
    TextMesh& mesh = self.GetReference();
    PPtr<Font> font;
    font.SetInstanceID(value.GetInstanceID());
    mesh.SetFont(font);
}

// The anchor and alignment are 16-bit in the engine: narrowed on the way in, sign-extended out.
SInt32 TextMesh_GetAnchor(Reference<TextMesh> self)
{
    return self.GetReference().GetAnchor();
}
