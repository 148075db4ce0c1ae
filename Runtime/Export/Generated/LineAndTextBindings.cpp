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

void LineRenderer_SetColors(Reference<LineRenderer> self, ColorRGBAf& start, ColorRGBAf& end)
{
    self.GetReference().SetColors(ColorRGBA32(start), ColorRGBA32(end));
}

// ---- TrailRenderer ----

// A script's true arms the trail afresh: it waits again for the trail to show before destroying.
void TrailRenderer_SetAutodestruct(Reference<TrailRenderer> self, MonoBoolean value)
{
    TrailRenderer& trail = self.GetReference();
    trail.SetAutodestruct(false);
    trail.SetAutodestruct(value != 0);
}

// ---- TextMesh ----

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
