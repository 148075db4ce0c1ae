// Value types shared by the graphics device and its callers: compare functions, blend factors,
// render-state descriptions, primitive types, fixed-function enumerations, lights and fog.
#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

// A texture's GL name, handed out by the device from a counter starting at 1 (never by GL).
struct TextureID
{
    int m_ID = 0;
    TextureID() = default;
    explicit TextureID(int id) : m_ID(id) {}
    bool operator==(const TextureID& other) const { return m_ID == other.m_ID; }
    bool operator!=(const TextureID& other) const { return m_ID != other.m_ID; }
};

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5
};

enum CompareFunction
{
    kFuncDisabled = 0,
    kFuncNever = 1,
    kFuncLess = 2,
    kFuncEqual = 3,
    kFuncLEqual = 4,
    kFuncGreater = 5,
    kFuncNotEqual = 6,
    kFuncGEqual = 7,
    kFuncAlways = 8,
    kFuncCount = 9
};

enum BlendMode
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcColor = 3,
    kBlendOneMinusDstColor = 4,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcColor = 6,
    kBlendDstAlpha = 7,
    kBlendOneMinusDstAlpha = 8,
    kBlendSrcAlphaSaturate = 9,
    kBlendOneMinusSrcAlpha = 10,
    // 11-14: constant colour and alpha factors, which OpenGL ES 1.1 lacks.
    kBlendConstantColor = 11,
    kBlendOneMinusConstantColor = 12,
    kBlendConstantAlpha = 13,
    kBlendOneMinusConstantAlpha = 14,
    kBlendCount = 15
};

enum CullMode
{
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2
};

enum NormalizationMode
{
    kNormalizationDisabled = 0,
    kNormalizationFull = 1, // GL_NORMALIZE
    kNormalizationScale = 2 // GL_RESCALE_NORMAL
};

enum ClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7
};

enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3
};

// The renderer kind handed to shader parsing.
enum GfxDeviceRenderer
{
    kGfxRendererOpenGLES = 7
};

enum ColorMaterialMode
{
    kColorMatDisabled = 0,
    kColorMatEmission = 1,
    kColorMatAmbientAndDiffuse = 2
};

enum TexGenMode
{
    kTexGenDisabled = 0,
    kTexGenSphereMap = 1,
    kTexGenObject = 2,
    kTexGenEyeLinear = 3,
    kTexGenCubeReflect = 4,
    kTexGenCubeNormal = 5
};

enum TextureFilterMode : int // int-based: a loaded or scripted mode may be any number
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2
};

// A fixed underlying type: a loaded texture's wrap field may hold any number, and the device compares
// it as one.
enum TextureWrapMode : int
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1
};

enum FogMode : int // int-based: a loaded or scripted mode may be any number
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3
};

// Render-state descriptions. They are map keys compared bytewise, so the constructors zero the
// whole storage (padding included) before setting the defaults.
struct GfxBlendState
{
    int srcBlend; // BlendMode
    int dstBlend;
    int srcBlendAlpha;
    int dstBlendAlpha;
    int renderTargetWriteMask; // 8 red, 4 green, 2 blue, 1 alpha
    int alphaTest;             // CompareFunction, 0 = off
    bool alphaToMask;
    GfxBlendState();
};

struct GfxDepthState
{
    bool depthWrite;
    int depthFunc; // CompareFunction, 0 = test off
    GfxDepthState();
};

struct GfxRasterState
{
    int cullMode; // CullMode
    int depthBias;
    float slopeScaledDepthBias;
    GfxRasterState();
};

// Device state objects: made once per distinct description and applied by pointer; equal
// descriptions give the same pointer. They live as long as the device.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

struct GfxVertexLight
{
    Vector4f position; // w = 0: directional, xyz is the direction the light travels
    Vector3f spotDirection;
    float color[4] = {0, 0, 0, 0};
    float quadAtten = 0.0f;
    float spotAngle = -1.0f; // degrees; -1 = not a spot light
};

struct GfxFogParams
{
    int mode = kFogDisabled; // FogMode
    float color[4] = {0, 0, 0, 0};
    float start = 0.0f;
    float end = 0.0f;
    float density = 0.0f;
};

// The depth-buffer format for a depth of `bits` bits: 0 none, 1 16-bit, 2 24-bit.
int DepthBufferFormatFromBits(int bits);
