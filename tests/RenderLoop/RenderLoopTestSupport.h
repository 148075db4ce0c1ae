// Shared pieces of the render-loop tests: the engine started once with the rendering classes and a
// probe behaviour that records the visibility messages, a 64x64 headless surface with the real device,
// the render manager, a culling scene, render settings and a time manager in the manager context, and
// builders for cameras, quads, materials and lights. A draw recorder replaces the GL draw entry points
// to log, per draw, the world position the modelview matrix puts the origin at.
#pragma once
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

enum RenderLoopTestClassIDs
{
    CLASS_VisibilityProbe = 198
};

std::vector<std::string>& Events();
// The program's one headless surface (the device lives on it for the whole run).
HeadlessGLES& TestSurface();

// Records "<label> visible", "<label> invisible" and "<label> will render"; a reaction may run after
// recording the event `m_ReactOn` names (once).
class VisibilityProbe : public Behaviour
{
    REGISTER_DERIVED_CLASS(VisibilityProbe, Behaviour)
public:
    VisibilityProbe(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    UInt32 CalculateSupportedMessages() override
    {
        return m_WantsWillRender ? Quelt::kHasOnWillRenderObject : 0;
    }

    void OnBecameVisible() { Record("visible"); }
    void OnBecameInvisible() { Record("invisible"); }
    void OnWillRenderObject() { Record("will render"); }

    std::string m_Label;
    bool m_WantsWillRender = false;
    std::string m_ReactOn;
    std::function<void()> m_Reaction;

private:
    void Record(const char* what);
};

// Where each draw puts the mesh's origin in world space (the modelview's translation taken back
// through the device's view matrix): draws of objects whose meshes are centred on their origin list
// their positions; batched draws (identity world) list the origin.
class DrawRecorder
{
public:
    DrawRecorder();
    ~DrawRecorder();
    static std::vector<Vector3f>& Draws();
};

class RenderLoopTest : public ::testing::Test
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override;
    void TearDown() override;

    // A camera at (0, 0, -10) looking along +z, clearing to `color`; 60 degrees, near 0.3, far 100.
    Camera& MakeCamera(const ColorRGBAf& color = ColorRGBAf(0, 0, 0, 1));
    // A game object with a transform at `position`, a mesh filter holding `mesh` and a mesh renderer
    // with `material`, plus a visibility probe labelled `label`; active.
    MeshRenderer& MakeRenderer(const char* label, Mesh* mesh, Quelt::Material* material,
                               const Vector3f& position);
    Light& MakeLight(LightType type, const Vector3f& position, const Quaternionf& rotation,
                     const ColorRGBAf& color);
    // A unit quad of side 2 size in the xy plane facing -z, with normals towards -z.
    Mesh* MakeQuadMesh(float size = 1.0f);
    // A cube of side 2 size (24 vertices, 36 indices) with normals and uv.
    Mesh* MakeCubeMesh(float size = 1.0f);
    // A material on a new shader from text; owned by the fixture.
    Quelt::Material* MakeMaterial(const std::string& shaderText);
    // The frame loop's part for the cameras: release stale slots, advance the frame, update renderers,
    // cull and render every camera of the render manager, drop the one-frame renderers.
    void RunFrame();
    void DestroyObject(Quelt::GameObject& gameObject);
    HeadlessGLES::Pixel Pixel(int x, int y) const { return TestSurface().ReadPixel(x, y); }
    VisibilityProbe& ProbeOf(Quelt::Component& component)
    {
        return *component.QueryComponent<VisibilityProbe>();
    }

    RenderManager* m_RenderManager = nullptr;
    Quelt::Scene* m_Scene = nullptr;
    RenderSettings* m_Settings = nullptr;
    TimeManager* m_Time = nullptr;
    BuildSettings* m_BuildSettings = nullptr; // dynamic batching on, as by default
    std::vector<Camera*> m_Cameras;
    std::vector<Quelt::GameObject*> m_GameObjects;
    std::vector<Object*> m_Assets;
};

// A solid-colour shader ("Color [_Color]") in queue `queue` ("Geometry", "Transparent"); transparent
// ones blend by alpha and write no depth.
std::string SolidColorShader(const std::string& queue = "Geometry");
// A vertex-lit diffuse shader.
std::string VertexLitShader();

::testing::AssertionResult PixelNear(const HeadlessGLES::Pixel& pixel, int r, int g, int b,
                                     int tolerance = 2);
