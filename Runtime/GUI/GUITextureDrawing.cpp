/*
 * Writes GUI picture geometry into the device's dynamic buffer, as one quad or as a grid of 4 by 4
 * vertices, and draws it with the caller's material or a shared built-in one. One fill function
 * takes rectangles with y upward; the inverted one takes y downward and uses the quad when there
 * are no borders. HandleTexture binds a texture to a property sheet and corrects its scale when a
 * side is not a power of two. The DrawGUITexture overloads end in one that fills, binds and draws,
 * in that order. The shared shader and material stay null until InitializeGuiShaders has
 * succeeded.
 */
#include "Runtime/GUI/GUITextureDrawing.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace
{
// Written straight into the buffer, so the members must keep the order and sizes of the channels
// in kGUIChannels: 12 bytes of position, 4 of colour and 8 of texture coordinates make 24.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "the dynamic buffer expects 24-byte GUI vertices");

const uint32_t kGUIChannels = VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR | VERTEX_FORMAT_TEXCOORD0;

// Per cell (row-major, 3 x 3) with k its lower-left vertex: (k, k+4, k+1) and (k+1, k+4, k+5).
struct GridIndices
{
    uint16_t values[54];
    GridIndices()
    {
        int n = 0;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                // A row holds four vertices, so k + 4 is the same column one row on. Row 1, column
                // 2 gives k = 6 and the triangles (6, 10, 7) and (7, 10, 11).
                const uint16_t k = static_cast<uint16_t>(row * 4 + column);
                const uint16_t cell[6] = {k,
                                          static_cast<uint16_t>(k + 4),
                                          static_cast<uint16_t>(k + 1),
                                          static_cast<uint16_t>(k + 1),
                                          static_cast<uint16_t>(k + 4),
                                          static_cast<uint16_t>(k + 5)};
                for (uint16_t index : cell)
                    values[n++] = index;
            }
    }
};
const GridIndices kGridIndices;
// The same pattern as a grid cell with rows of two vertices, so quad and grid have the same
// winding.
const uint16_t kQuadIndices[6] = {0, 2, 1, 1, 2, 3};

PPtr<Shader> gGui2DShader;
PPtr<Quelt::Material> gGui2DMaterial;
const Vorlex::FastPropertyName& MainTexName()
{
    static const Vorlex::FastPropertyName kSLPropMainTex("_MainTex");
    return kSLPropMainTex;
}

// Writes the grid: columns from the left edge, rows from the bottom of the image (v = sy) up.
void WriteGrid(GUIVertex* out, const float xs[4], const float ys[4], const Rectf& source, float du[2],
               float dv[2], const ColorRGBA32& color)
{
    // Positions and texture coordinates are split at the same borders, which is what lets a border
    // strip keep its texels at pixel size while the middle stretches. The last two columns are
    // measured back from the far edge.
    const float us[4] = {source.x, source.x + du[0], source.x + source.width - du[1],
                         source.x + source.width};
    const float vs[4] = {source.y, source.y + dv[0], source.y + source.height - dv[1],
                         source.y + source.height};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row * 4 + column] = {xs[column], ys[row], 0.0f, color, us[column], vs[row]};
}

DynamicVBO* CurrentDynamicVBO()
{
    return device != nullptr ? device->GetDynamicVBO() : nullptr;
}

// Texel sizes of the borders in texture coordinates (data size, not device size).
void BorderSteps(Texture* texture, int left, int right, int bottom, int top, float du[2], float dv[2])
{
    // A missing texture or a size of 0 would divide by zero, so 1 takes its place. Otherwise a
    // border of 8 on a texture 64 wide gives a step of 8 / 64 = 0.125.
    const float w = texture != nullptr && texture->GetDataWidth() > 0
                        ? static_cast<float>(texture->GetDataWidth())
                        : 1.0f;
    const float h = texture != nullptr && texture->GetDataHeight() > 0
                        ? static_cast<float>(texture->GetDataHeight())
                        : 1.0f;
    du[0] = static_cast<float>(left) / w;
    du[1] = static_cast<float>(right) / w;
    dv[0] = static_cast<float>(bottom) / h;
    dv[1] = static_cast<float>(top) / h;
}

bool IsPowerOfTwo(int value)
{
    // Clearing the lowest set bit leaves 0 only for a single bit: 64 & 63 is 0, 96 & 95 is 64. The
    // first test keeps out zero, which would pass the second, and negative values.
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace

float SnapToPixel(float value)
{
    return std::floor(value + 0.5f);
}

bool FillGuiTextureVBOChunkInverted(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect,
                                    int left, int right, int firstVerticalBorder, int secondVerticalBorder,
                                    const ColorRGBA32& color, int* outTriangles)
{
    DynamicVBO* vbo = CurrentDynamicVBO();
    if (vbo == nullptr)
        return false;
    // Both edges are snapped, not the origin and the size, so rectangles that share an edge still
    // meet after rounding. An x of 10.4 with width 5.3 ends at 15.7 and gives the edges 10 and 16.
    const float x0 = SnapToPixel(screenRect.x), x1 = SnapToPixel(screenRect.x + screenRect.width);
    const float y0 = SnapToPixel(screenRect.y), y1 = SnapToPixel(screenRect.y + screenRect.height);
    const bool plain = left == 0 && right == 0 && firstVerticalBorder == 0 && secondVerticalBorder == 0;
    const uint32_t vertexCount = plain ? 4 : 16, indexCount = plain ? 6 : 54;
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    if (!vbo->GetChunk(kGUIChannels, vertexCount, indexCount, DynamicVBO::kDrawIndexedTriangles,
                       &vertexMemory, &indexMemory))
        return false;
    GUIVertex* vertices = static_cast<GUIVertex*>(vertexMemory);
    const Rectf& s = sourceRect;
    if (plain)
    {
        // The first two vertices lie on the larger y and take the source's lower v, the bottom of
        // the image, since y runs downward here.
        vertices[0] = {x0, y1, 0.0f, color, s.x, s.y};
        vertices[1] = {x1, y1, 0.0f, color, s.x + s.width, s.y};
        vertices[2] = {x0, y0, 0.0f, color, s.x, s.y + s.height};
        vertices[3] = {x1, y0, 0.0f, color, s.x + s.width, s.y + s.height};
        std::memcpy(indexMemory, kQuadIndices, sizeof(kQuadIndices));
    }
    else
    {
        float du[2], dv[2];
        BorderSteps(texture, left, right, firstVerticalBorder, secondVerticalBorder, du, dv);
        const float l = static_cast<float>(left), r = static_cast<float>(right);
        const float xs[4] = {x0, x0 + l, x1 - r, x1};
        // Rows start at the larger y, so the first border is measured back from y1 and the second
        // forward from y0: 100 to 200 with borders 10 and 20 gives 200, 190, 120, 100. BorderSteps
        // gets them in that order too, or the texture would split at the wrong rows.
        const float ys[4] = {y1, y1 - static_cast<float>(firstVerticalBorder),
                             y0 + static_cast<float>(secondVerticalBorder), y0};
        WriteGrid(vertices, xs, ys, sourceRect, du, dv, color);
        std::memcpy(indexMemory, kGridIndices.values, sizeof(kGridIndices.values));
    }
    vbo->ReleaseChunk(vertexCount, indexCount);
    // Written only on success; after a false return the caller's value is unchanged.
    if (outTriangles != nullptr)
        *outTriangles = plain ? 2 : 18;
    return true;
}

bool FillGuiTextureVBOChunk(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left,
                            int right, int top, int bottom, const ColorRGBA32& color)
{
    DynamicVBO* vbo = CurrentDynamicVBO();
    if (vbo == nullptr)
        return false;
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    // The grid is claimed whether or not there are borders, because the caller draws a fixed
    // number of triangles.
    if (!vbo->GetChunk(kGUIChannels, 16, 54, DynamicVBO::kDrawIndexedTriangles, &vertexMemory, &indexMemory))
        return false;
    const float x0 = SnapToPixel(screenRect.x), x1 = SnapToPixel(screenRect.x + screenRect.width);
    const float y0 = SnapToPixel(screenRect.y), y1 = SnapToPixel(screenRect.y + screenRect.height);
    float du[2], dv[2];
    // Bottom goes before top because the rows here rise from y0, and the first step belongs to the
    // first row.
    BorderSteps(texture, left, right, bottom, top, du, dv);
    const float xs[4] = {x0, x0 + static_cast<float>(left), x1 - static_cast<float>(right), x1};
    const float ys[4] = {y0, y0 + static_cast<float>(bottom), y1 - static_cast<float>(top), y1};
    WriteGrid(static_cast<GUIVertex*>(vertexMemory), xs, ys, sourceRect, du, dv, color);
    std::memcpy(indexMemory, kGridIndices.values, sizeof(kGridIndices.values));
    vbo->ReleaseChunk(16, 54);
    return true;
}

void HandleTexture(Vorlex::PropertySheet* sheet, Texture* texture)
{
    if (sheet == nullptr)
        return;
    // Done before the checks below, so a null texture or one that is not 2D is still put in the
    // sheet; only the scale correction is left out for them.
    sheet->SetTexture(MainTexName(), texture);
    if (texture == nullptr || texture->GetDimension() != kTexDim2D)
        return;
    const int dataWidth = texture->GetDataWidth(), dataHeight = texture->GetDataHeight();
    if (IsPowerOfTwo(dataWidth) && IsPowerOfTwo(dataHeight))
        return;
    Vorlex::TexEnv* environment = sheet->GetTexEnv(MainTexName());
    if (environment == nullptr)
        return;
    const int limit = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    auto scale = [limit](int dataSize, int deviceSize)
    {
        // Both sizes are reduced by the mip limit before dividing: data 100 on device 128 at limit
        // 1 gives 50 / 64 = 0.78125. A limit that shifts the device size down to 0, such as 128 >>
        // 8, gives 1 and avoids the division.
        const int reducedDevice = deviceSize >> limit;
        return reducedDevice > 0 ? static_cast<float>(dataSize >> limit) / static_cast<float>(reducedDevice)
                                 : 1.0f;
    };
    environment->OverrideTextureInfo(texture->GetUnscaledTextureID(),
                                     scale(dataWidth, texture->GetGLWidth()) * texture->GetUVScaleX(),
                                     scale(dataHeight, texture->GetGLHeight()) * texture->GetUVScaleY());
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right,
                    int top, int bottom, const ColorRGBA32& color, Quelt::Material* material)
{
    GUITexture_Static::InitializeGuiShaders();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    int triangles = 0;
    // Bottom is passed before top to match the inverted function's first vertical border, the one
    // at the image's lower edge.
    if (!FillGuiTextureVBOChunkInverted(screenRect, texture, sourceRect, left, right, bottom, top, color,
                                        &triangles))
        return;
    if (material == nullptr)
        material = GUITexture_Static::GetGuiMaterial();
    if (material == nullptr)
        return;
    // The sheet must exist before it is written to. The texture goes into the material's own
    // properties, so a material passed in still refers to it after the draw.
    if (!material->HasBuiltProperties())
        material->BuildProperties();
    HandleTexture(&material->GetWritableProperties(), texture);
    // Needs no null test: the fill above returns true only if this buffer was there.
    DynamicVBO* vbo = CurrentDynamicVBO();
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
        if (const Vorlex::ChannelAssigns* channels = material->SetPass(pass))
            vbo->DrawChunk(*channels, static_cast<uint32_t>(triangles));
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom,
                    const ColorRGBA32& color, Quelt::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), left, right, top, bottom, color,
                   material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color,
                    Quelt::Material* material)
{
    // Zero borders select the single quad, so this form draws 2 triangles where a bordered one
    // draws 18.
    DrawGUITexture(screenRect, texture, 0, 0, 0, 0, color, material);
}

namespace GUITexture_Static
{
void InitializeGuiShaders()
{
    // The material is the sign of success, so a failed load or creation is tried again at the next
    // call, and later calls return at once while the material is alive.
    if (static_cast<Quelt::Material*>(gGui2DMaterial) != nullptr)
        return;
    Shader* shader = GetBuiltinResource<Shader>("Internal-GUITexture.shader");
    if (shader == nullptr)
        return;
    Quelt::Material* material = Quelt::Material::CreateMaterial(*shader, 13);
    gGui2DMaterial = material;
    // The material's own shader is preferred, so that property sheets made from GetGuiShader
    // belong to the shader the material draws with; the loaded one serves if no material could be
    // made.
    gGui2DShader = material != nullptr ? material->GetShader() : shader;
}

Shader* GetGuiShader()
{
    return gGui2DShader;
}

Quelt::Material* GetGuiMaterial()
{
    return gGui2DMaterial;
}

void CleanupClass()
{
    // With the material pointer null again, the next InitializeGuiShaders loads both anew.
    gGui2DShader = nullptr;
    gGui2DMaterial = nullptr;
}
} // namespace GUITexture_Static
