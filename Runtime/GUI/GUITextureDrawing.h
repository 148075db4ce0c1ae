// Runtime/GUI/GUITextureDrawing.h
// Drawing a texture (or a part of it) into a pixel rectangle as a nine-slice quad set: the four border
// strips keep their pixel size while the middle stretches. Styles, Graphics.DrawTexture and the
// screen-space GUI textures share the quad builder. The geometry goes into the device's dynamic vertex
// buffer (position, colour, first texture coordinate; 24 bytes per vertex, 16-bit indices); a refused
// chunk draws nothing. Main thread only, inside a camera's rendering or the GUI repaint.
#pragma once
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class Texture;
class Shader;
namespace Quelt
{
class Material;
}
namespace Vorlex
{
class PropertySheet;
}

// Edges snapped to whole pixels: floor(v + 0.5).
float SnapToPixel(float value);

// Fills the chunk for GUI space (y grows downward). All borders 0 give one quad (4 vertices, 6
// indices), otherwise the 16-vertex grid; `firstVerticalBorder` is the bottom border (row 1) and
// `secondVerticalBorder` the top one (row 2). False when the buffer refused a chunk.
bool FillGuiTextureVBOChunkInverted(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect,
                                    int left, int right, int firstVerticalBorder, int secondVerticalBorder,
                                    const ColorRGBA32& color, int* outTriangles);
// The 16-vertex grid for a space with y growing upward. False when the buffer refused a chunk.
bool FillGuiTextureVBOChunk(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left,
                            int right, int top, int bottom, const ColorRGBA32& color);

// Draws with `material`, or the GUI texture material when null; the material keeps the texture as
// its "_MainTex". A null texture logs "DrawGUITexture: texture is null" and draws nothing.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right,
                    int top, int bottom, const ColorRGBA32& color, Quelt::Material* material = nullptr);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom,
                    const ColorRGBA32& color, Quelt::Material* material = nullptr);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color,
                    Quelt::Material* material = nullptr);

// Sets "_MainTex" of the sheet; for a 2-D texture whose data size is not a power of two, also the
// coordinate scale from data size to device size (in floating point).
void HandleTexture(Vorlex::PropertySheet* sheet, Texture* texture);

namespace GUITexture_Static
{
// Loads the built-in "Internal-GUITexture.shader" and makes its material once (hide flags 13).
void InitializeGuiShaders();
Shader* GetGuiShader();
Quelt::Material* GetGuiMaterial();
// Forgets both (destroys nothing): the next use loads them again.
void CleanupClass();
} // namespace GUITexture_Static
