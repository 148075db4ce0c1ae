/*
 * Draws the sky by replacing the device's projection and world matrices, then sending static quads
 * through the dynamic vertex buffer one at a time. The geometry is scaled well past the camera's
 * far plane, and the projection is altered so that this distance does not clip it. The cube relies
 * on the view matrix the caller has set, while the single plane replaces it with identity.
 */
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/IntShader.h"
#include <cstring>

IMPLEMENT_CLASS(Skybox)
IMPLEMENT_OBJECT_SERIALIZE(Skybox)

namespace
{
// Six faces of four vertices (x, y, z, u, v).
const float kSkyboxVB[6][4][5] = {
    {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
    {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
    {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
};
// Lies at z = -1, straight ahead in view space, since it is drawn with an identity view matrix.
const float kSkyplaneVB[4][5] = {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}};

// Copies one quad into the dynamic buffer, sets the pass and draws it; a refused chunk skips it.
void DrawQuad(DynamicVBO& vbo, const float (&quad)[4][5], Quelt::Material& material, Shader* shader, int pass)
{
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_TEXCOORD0, 4, 0, DynamicVBO::kDrawQuads, &vertices,
                      &indices))
        return;
    std::memcpy(vertices, quad, sizeof(quad));
    // The four vertices are written before the chunk is released, and it is released before the
    // draw uses it.
    vbo.ReleaseChunk(4, 0);
    const Vorlex::ChannelAssigns* channels = material.SetPassWithShader(pass, shader, 0);
    if (channels != nullptr)
        vbo.DrawChunk(*channels, 2);
}
} // namespace

void Skybox::RenderSkybox(Quelt::Material* material, const Camera& camera)
{
    if (material == nullptr || device == nullptr)
        return;
    Shader* shader = material->GetShader();
    Vorlex::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    DynamicVBO* vbo = device->GetDynamicVBO();
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0 || vbo == nullptr)
        return;
    // Must be created before the first matrix change and stay in scope until the last draw,
    // because leaving the scope is what puts the old matrices back.
    DeviceMVPMatricesState saved;

    const float nearPlane = camera.GetNear() * 0.01f;
    const float scale = camera.GetFar() * 10.0f;
    Matrix4x4f projection = Matrix4x4f::identity;
    if (!camera.GetOrthographic())
        camera.GetImplicitProjectionMatrix(nearPlane, projection);
    // In a perspective matrix w is -z, so these entries keep depth just below 1 at any distance.
    // With near 0.3 and far 1000, nearPlane is 0.003 and scale 10000; a point 10000 ahead gets
    // (9999.99 - 0.006) / 10000, about 0.999998, and is not cut off by the far plane.
    projection.Get(2, 2) = -0.999999f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = -1.999999f * nearPlane;

    Matrix4x4f world;
    world.SetScale(Vector3f(scale, scale, scale));
    const Vector3f position = camera.GetPosition();
    // Centring the cube on the camera cancels the view's translation, so the sky turns with the
    // camera but never comes closer.
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
    device->SetProjectionMatrix(projection);

    const int passes = parsed->GetSubShader(0).GetTotalPassCount();
    if (passes == 6)
    {
        device->SetWorldMatrix(world.GetPtr());
        for (int face = 0; face < 6; ++face)
            DrawQuad(*vbo, kSkyboxVB[face], *material, shader, face);
    }
    else
    {
        device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
        Matrix4x4f scaled;
        scaled.SetScale(Vector3f(scale, scale, scale));
        device->SetWorldMatrix(scaled.GetPtr());
        DrawQuad(*vbo, kSkyplaneVB, *material, shader, 0);
    }
}
