// tests/Support/GfxTestDrawing.h
// Full-screen squares for the rendering tests: drawn at depth z in normalized device coordinates (the
// tests keep identity matrices), wound clockwise as the device's front faces are, with texture
// coordinates 0..1. Each leaves no client array enabled and no vertex buffer bound.
#pragma once
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include <GLES/gl.h>

namespace GfxTestDrawing
{
// Through the device's immediate mode, in one vertex colour.
inline void DrawImmediateQuad(GfxDevice& device, float z, float r, float g, float b, float a)
{
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(r, g, b, a);
    device.ImmediateTexCoordAll(0, 0, 0);
    device.ImmediateVertex(-1, -1, z);
    device.ImmediateTexCoordAll(0, 1, 0);
    device.ImmediateVertex(-1, 1, z);
    device.ImmediateTexCoordAll(1, 1, 0);
    device.ImmediateVertex(1, 1, z);
    device.ImmediateTexCoordAll(1, 0, 0);
    device.ImmediateVertex(1, -1, z);
    device.ImmediateEnd();
}

// Through client arrays: positions and one normal for every vertex; with `textured`, texture
// coordinates on unit 0 too. No colours, so the pass's colour and material decide.
inline void DrawArraysQuad(GfxDevice& device, float z, float nx, float ny, float nz, bool textured)
{
    const float positions[] = {-1, -1, z, -1, 1, z, 1, 1, z, 1, -1, z};
    const float normals[] = {nx, ny, nz, nx, ny, nz, nx, ny, nz, nx, ny, nz};
    const float uvs[] = {0, 0, 0, 1, 1, 1, 1, 0};
    const GLushort indices[] = {0, 1, 2, 0, 2, 3};
    // The device leaves its last vertex buffer bound; these arrays are in client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, normals);
    if (textured)
    {
        glClientActiveTexture(GL_TEXTURE0);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    }
    device.BeforeDrawCall(false);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
    if (textured)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The arrays changed behind the device's back.
    InvalidateVertexInputCacheGLES();
}
} // namespace GfxTestDrawing
