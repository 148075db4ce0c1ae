// The graphics device: the single object through which the engine draws, sets render state,
// loads matrices, binds textures and presents. One fixed-function OpenGL ES 1.1 implementation,
// a plain class, one instance of which lives for the whole run behind the global `device`.
//
// Its central job is the shadow copy of the GL state (`DeviceStateGLES`): every setter compares
// with it first and skips GL calls whose value is already in effect, with one exception: SetLight
// sends a light's position and spot direction on every call (GL takes them through the modelview of
// the moment, which the cache does not follow) and its colours with them; it caches only whether the
// light is on, its attenuation and its cone. Invalidation writes values that never match a real
// request, so the next request always reaches GL. GL errors are never queried. Unsupported requests
// are logged as errors (source "Runtime/GfxDevice/opengles/GfxDeviceGLES") and drawing goes on.
//
// Index:
//   TextureCombinersHandle, TextureUnitStateGLES, ImmediateModeGLES, device state objects,
//   DeviceStateGLES
//   GfxDevice: frame, render-state objects, viewport/scissor/clear, matrices, immediate mode,
//              textures, render surfaces, vertex buffers, fixed-function lighting and material, fog,
//              texture units, combiners, properties of the device
//   Free: device, kGfxDeviceLogSource, DeviceTextureUnitCount, CalculateDeviceProjectionMatrix
// Sources: GfxDeviceGLES.cpp (state records, construction and invalidation, render-state objects,
// viewport to immediate mode, textures, render surfaces), FixedFunctionGLES.cpp (lighting, material,
// fog, texture units, combiners), TextureUploadGLES.cpp (upload and readback), RenderTextureGLES.cpp
// (the surfaces themselves) and VBOGLES.cpp (the vertex buffers).
#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"
#include "Runtime/Math/Matrix4x4.h"

#include <GLES/gl.h>

#include <atomic>
#include <cstring>
#include <map>
#include <vector>

class VBO;
class DynamicVBO;
class ImageReference;
class TextureCombinersGLES;
namespace Vorlex
{
class PropertySheet;
struct TextureBinding;
} // namespace Vorlex

enum
{
    kMaxSupportedVertexLights = 8,
    kImmediateTexCoordUnits = 8
};

// The object behind a pass's texture-combiner handle; empty = the pass is not supported here.
struct TextureCombinersHandle
{
    TextureCombinersGLES* object = nullptr;
    bool IsValid() const { return object != nullptr; }
};

struct TextureUnitStateGLES
{
    TextureID texture;               // bound on the unit; -1 invalid
    unsigned currentCombColor = ~0u; // last colour combiner word applied
    unsigned currentCombAlpha = ~0u; // last alpha combiner word applied
    int texGen = -1;                 // TexGenMode
    Matrix4x4f textureMatrix = Matrix4x4f::identity;
    float bias = 1000000.0f;          // last mip bias sent
    bool identityMatrix = true;       // the unit's texture matrix is the identity
    bool glMatrixIdentity = false;    // GL's texture matrix is known to be the identity
    bool enabled = false;             // GL_TEXTURE_2D is enabled on the unit
    bool texGenNeedsPosition = false; // object or eye linear
    bool texGenNeedsNormal = false;   // sphere map

    void Invalidate();
};

// One immediate-mode vertex as the client arrays read it (stride 92 bytes).
struct ImmediateVertexGLES
{
    float vertex[3];
    float normal[3];
    uint8_t color[4]; // R, G, B, A
    float texCoords[kImmediateTexCoordUnits][2];
};
static_assert(sizeof(ImmediateVertexGLES) == 92, "immediate-mode vertex stride is 92 bytes");

struct ImmediateModeGLES
{
    enum
    {
        kQuadCount = 256
    };
    std::vector<ImmediateVertexGLES> vertices;
    ImmediateVertexGLES current;
    GfxPrimitiveType mode = kPrimitiveTriangles;
    // Quad q gives the indices 4q+1, 4q+2, 4q, 4q+2, 4q+3, 4q.
    std::vector<uint16_t> quadIndices;

    ImmediateModeGLES();
};

struct DeviceBlendStateGLES : DeviceBlendState
{
    uint8_t colorMask;  // the description's write mask
    GLenum glAlphaFunc; // GL compare function of the alpha test
};

struct DeviceDepthStateGLES : DeviceDepthState
{
    GLenum glFunc;
};

struct DeviceRasterStateGLES : DeviceRasterState
{
    GfxRasterState applied; // the same three values as applied
};

// Orders render-state descriptions by their bytes, so equal descriptions share one entry.
template <class Key> struct BytewiseLess
{
    bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) < 0; }
};

struct DeviceStateGLES
{
    struct LightState
    {
        int enabled = -1;
        float attenQuad = -1.0f;
        float spotAngle = -1000.0f;
    };

    // One framebuffer for all render-to-texture work: generated on first need, kept through
    // invalidation and deleted with the device.
    GLuint sharedFBO = 0;
    RenderSurfaceHandle activeColorSurface; // empty: the screen
    RenderSurfaceHandle activeDepthSurface;
    int activeCubeFace = -1;
    std::atomic<int> textureIDGenerator{0}; // last handed-out texture name; never reset

    int depthFunc = -1; // compare-function index, 0 = test off
    int depthWrite = -1;
    int blending = -1;
    GLenum srcBlend = (GLenum)-1;
    GLenum destBlend = (GLenum)-1;
    GLenum srcBlendAlpha = (GLenum)-1;
    GLenum destBlendAlpha = (GLenum)-1;
    int alphaFunc = -1; // compare-function index, 0 = test off
    float alphaValue = -1.0f;
    int culling = -1; // 0 off, 1 front, 2 back
    bool backfaceFromNormalization = false;
    bool userBackface = false;
    int normalization = -1; // NormalizationMode
    int scissor = -1;
    int lighting = -1;
    float matDiffuse[4];
    float matAmbient[4];
    float matSpecular[4];
    float matEmissive[4];
    float ambient[4]; // light-model ambient
    float matShininess = -1.0f;
    int colorMaterial = -1;
    float offsetFactor = -1000.0f;
    float offsetUnits = -1000.0f;
    int colorWriteMask = -1; // 8 red, 4 green, 2 blue, 1 alpha
    float color[4];          // last glColor4f

    TextureUnitStateGLES textures[kMaxSupportedTextureUnits];
    int activeTextureUnit = -1;
    unsigned positionTexGen = 0; // units whose texgen needs the position
    unsigned normalTexGen = 0;   // units whose texgen needs the normal
    LightState lights[kMaxSupportedVertexLights];

    DynamicVBO* dynamicVBO = nullptr; // owned; created on first GetDynamicVBO

    int viewport[4] = {0, 0, 0, 0};
    int scissorRect[4] = {0, 0, 0, 0};

    const TextureCombinersGLES* lastCombiners = nullptr;
    const Vorlex::PropertySheet* lastProperties = nullptr;

    std::map<GfxBlendState, DeviceBlendStateGLES, BytewiseLess<GfxBlendState>> blendStates;
    std::map<GfxDepthState, DeviceDepthStateGLES, BytewiseLess<GfxDepthState>> depthStates;
    std::map<GfxRasterState, DeviceRasterStateGLES, BytewiseLess<GfxRasterState>> rasterStates;

    const DeviceBlendStateGLES* currentBlendState = nullptr;
    const DeviceDepthStateGLES* currentDepthState = nullptr;
    const DeviceRasterStateGLES* currentRasterState = nullptr;

    ImmediateModeGLES immediate;

    Matrix4x4f viewMatrix = Matrix4x4f::identity;
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    Matrix4x4f projectionMatrix = Matrix4x4f::identity; // as passed in, before the orientation rotation
    // The modelview GL holds, when known (InvalidateState forgets it), and whether the view set last
    // still waits for its load (done by the next draw, light or matrix read).
    Matrix4x4f loadedModelView = Matrix4x4f::identity;
    bool loadedModelViewKnown = false;
    bool viewLoadPending = false;

    DeviceStateGLES();
    ~DeviceStateGLES();
    DeviceStateGLES(const DeviceStateGLES&) = delete;
    DeviceStateGLES& operator=(const DeviceStateGLES&) = delete;
};

class GfxDevice
{
public:
    GfxDevice();
    ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // --- Frame and global ---
    void BeginFrame() {}
    void EndFrame() {}
    // Hands the frame statistics to the application shell and presents the surface.
    void PresentFrame();
    bool IsValidState() const { return true; }
    void SetInvertProjectionMatrix(bool) {}
    bool GetInvertProjectionMatrix() const { return false; }
    // Forgets the whole cache and puts GL into a known base state (fog off, lights off, texturing off).
    void InvalidateState();
    // Forgets only the last combiners and property sheet, so the next SetTextureCombiners re-applies.
    void InvalidatePropertyCache();

    // --- Render-state objects ---
    DeviceBlendState* CreateBlendState(const GfxBlendState& state);
    DeviceDepthState* CreateDepthState(const GfxDepthState& state);
    DeviceRasterState* CreateRasterState(const GfxRasterState& state);
    void SetBlendState(const DeviceBlendState* state, float alphaRef);
    void SetDepthState(const DeviceDepthState* state);
    // Null only forgets the current raster state.
    void SetRasterState(const DeviceRasterState* state);
    void SetNormalizationBackface(NormalizationMode mode, bool backface);
    void SetUserBackfaceMode(bool enable);

    // --- Viewport, scissor, clear ---
    void SetScissor(bool enable);
    void SetScissorRect(int x, int y, int width, int height);
    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int out[4]) const;
    // flags: kGfxClearColor | kGfxClearDepth | kGfxClearStencil.
    void Clear(unsigned flags, const float color[4], float depth, int stencil);

    // --- Matrices (the matrix mode is always left at GL_MODELVIEW) ---
    // Sets the view and resets the world matrix to the identity. GL gets the view at the next draw,
    // light or GetMatrix, and not at all when its modelview already holds it: code that changes GL's
    // matrices itself calls InvalidateState afterwards.
    void SetViewMatrix(const float matrix[16]);
    // Loads view x world.
    void SetWorldMatrix(const float matrix[16]);
    // Loads the matrix pre-rotated for the screen orientation (never while a render texture is
    // active); stores it unrotated. The flag is not used.
    void SetProjectionMatrix(const Matrix4x4f& matrix, bool unused = false);
    const Matrix4x4f& GetViewMatrix() const { return m_State->viewMatrix; }
    const Matrix4x4f& GetWorldMatrix() const { return m_State->worldMatrix; }
    const Matrix4x4f& GetProjectionMatrix() const { return m_State->projectionMatrix; }
    // GL's current modelview matrix.
    void GetMatrix(float out[16]) const;

    // --- Immediate mode: up to about 252 vertices per draw call ---
    void ImmediateBegin(GfxPrimitiveType type);
    void ImmediateVertex(float x, float y, float z);
    // Each channel clamped to [0, 1] and converted by x255 with truncation.
    void ImmediateColor(float r, float g, float b, float a);
    // Unit above 7 logs "Invalid unit for texcoord" and does nothing; r is dropped.
    void ImmediateTexCoord(int unit, float s, float t, float r);
    void ImmediateTexCoordAll(float s, float t, float r);
    void ImmediateEnd();

    // --- Textures ---
    // Atomic; any thread. The first ID is 1. GL texture names are these IDs.
    TextureID CreateTextureID();
    bool IsTextureCreated(TextureID texture) const;
    // Deletes the GL texture and forgets it on every unit that held it.
    void DeleteTexture(TextureID texture);
    // glReadPixels of RGBA bytes into `buffer` (width x height x 4 bytes); true.
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* buffer);
    // Texture upload and readback (TextureUploadGLES.cpp). `format` is a TextureFormat code. The
    // usage mode is not used on this device; cube and 3-D uploads log an error and do nothing.
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int width,
                         int height, uint32_t format, int mipCount, bool uploadIsNew, int masterTextureLimit,
                         int usageMode);
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                int height, uint32_t format);
    void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size,
                           uint32_t format, int mipCount);
    void UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth,
                         uint32_t format, int mipCount);
    // Reads framebuffer pixels into the image at (destX, destY); false for unsupported image formats.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY);

    // --- Render surfaces (RenderTextureGLES.h) ---
    // Each makes sure the shared framebuffer exists, then creates; the reported bytes join the
    // render-surface memory.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 bool powerOfTwo, bool cubemap, bool mipmaps, int& size);
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat,
                                                 bool powerOfTwo, int& size);
    // Nothing for an empty handle; else destroys, subtracts `size` and invalidates the whole state cache.
    void DestroyRenderSurface(RenderSurfaceHandle& surface, int size);
    // True when the target changed; the blend state is then forgotten (the colour mask depends on
    // whether the target has colour).
    bool SetRenderTarget(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face);
    RenderSurfaceHandle GetActiveRenderColorSurface() const { return m_State->activeColorSurface; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const { return m_State->activeDepthSurface; }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height);
    // The colour format (RenderTextureFormat) of the current framebuffer.
    int GetDefaultRTFormat() const;

    // --- Vertex buffers ---
    VBO* CreateVBO();
    void DeleteVBO(VBO* vbo);
    // The device's one buffer for per-frame geometry, created on first use; null while no vertex
    // buffer implementation is installed.
    DynamicVBO* GetDynamicVBO();

    // --- Fixed-function lighting and material ---
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial);
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emissive[4], float shininess);
    void SetColor(const float color[4]);
    void SetAmbient(const float ambient[4]);
    // Sends position, spot direction and colours every call (see the top of this header).
    void SetLight(int light, const GfxVertexLight& data);
    void DisableLights(int startLight);

    // --- Fog ---
    void EnableFog(const GfxFogParams& fog);
    void DisableFog();

    // --- Texture units ---
    void SetTexture(int unit, TextureID texture, TextureDimension dimension);
    void ClearTexture(int unit);
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                          TextureWrapMode wrap, int anisoLevel, bool hasMipMap);
    void SetTextureBias(int unit, float bias);
    void SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                             const float matrix[16]);
    bool IsPositionRequiredForTexGen(int unit) const;
    bool IsNormalRequiredForTexGen(int unit) const;
    bool IsPositionRequiredForTexGen() const { return m_State->positionTexGen != 0; }
    bool IsNormalRequiredForTexGen() const { return m_State->normalTexGen != 0; }
    // Brings the GL modelview and texture matrices up to date; every draw path calls it right before
    // drawing.
    void BeforeDrawCall(bool immediateMode);
    // Loads a view SetViewMatrix left pending (GL's matrix is not part of the device's own state).
    void LoadPendingViewMatrix() const;

    // --- Texture combiners ---
    TextureCombinersHandle CreateTextureCombiners(int count, const Vorlex::TextureBinding* bindings,
                                                  const Vorlex::PropertySheet* props, bool, bool);
    void DeleteTextureCombiners(TextureCombinersHandle& combiners);
    void SetTextureCombiners(TextureCombinersHandle combiners, const Vorlex::PropertySheet* props);

    // --- Properties of this device ---
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    void SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames; }
    // Bytes of all live render surfaces.
    int GetRenderSurfaceMemory() const { return m_RenderSurfaceMemory; }
    // The shadow state, for the other OpenGL ES device modules (buffers, surfaces, upload).
    DeviceStateGLES& GetDeviceState() { return *m_State; }
    // Built-in shader parameter values, the texture scale-offset values and the program matrix slots.
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    ScaleOffsetShaderParams& GetScaleOffsetShaderParams() { return m_ScaleOffsetParams; }
    // Data the shader runtime keeps per device (its built-in texture environments): the device owns
    // it and frees it with the given function when it is destroyed.
    void* GetShaderRuntimeData() const { return m_ShaderRuntimeData; }
    void SetShaderRuntimeData(void* data, void (*destroy)(void*));
    BuiltinShaderParamIndices& GetBuiltinParamIndices() { return m_BuiltinParamIndices; }
    const DeviceStateGLES& GetDeviceState() const { return *m_State; }

private:
    void EnsureSharedFramebuffer();
    void ApplyFrontFace();
    void SetBlending(bool on);
    void ActivateTextureUnit(int unit);
    void ResetFogCache();

    DeviceStateGLES* m_State;
    BuiltinShaderParamValues m_BuiltinParamValues;
    ScaleOffsetShaderParams m_ScaleOffsetParams;
    void* m_ShaderRuntimeData = nullptr;
    void (*m_DestroyShaderRuntimeData)(void*) = nullptr;
    BuiltinShaderParamIndices m_BuiltinParamIndices;
    int m_FogMode = -1;
    float m_FogColor[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float m_FogStart = -1.0f;
    float m_FogEnd = -1.0f;
    float m_FogDensity = -1.0f;
    GfxDeviceStats m_Stats;
    int m_RenderSurfaceMemory = 0;
    GfxDeviceRenderer m_Renderer = kGfxRendererOpenGLES;
    bool m_UsesOpenGLTextureCoords = true;
    bool m_UsesHalfTexelOffset = false;
    int m_MaxBufferedFrames = 1;
};

// The device of the run; created at start-up.
extern GfxDevice* device;

// The source name of the device's log lines, which its sources (this module, FixedFunctionGLES.cpp)
// share.
inline constexpr const char* kGfxDeviceLogSource = "Runtime/GfxDevice/opengles/GfxDeviceGLES";

// The texture units the device drives: the reported count held to 1 .. kMaxSupportedTextureUnits.
int DeviceTextureUnitCount();

// With OpenGL conventions the matrix is left unchanged; otherwise an optional Y flip and clip
// depth remapped from [-1, 1] to [0, 1]. On this device the first flag is always true.
void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLConventions, bool invertY);
