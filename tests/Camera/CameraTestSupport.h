// Shared fixtures of the camera tests: the engine core started once with the camera classes and a
// script stand-in that records the camera messages, and a 64x64 offscreen surface with the real
// device, a render manager, a screen manager of the same size and helpers that build cameras.
#pragma once
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

class GfxDevice;

enum CameraTestClassIDs
{
    CLASS_MessageRecorder = 199 // stands in for a script: records the camera messages it receives
};

// Every recorded event as text ("A OnPreCull", "layer A post", ...), in order.
std::vector<std::string>& Events();

// A behaviour on a camera's game object that receives OnPreCull, OnPreRender and OnPostRender as a
// script would, and records them as "<label> <message>". A reaction may run after recording.
class MessageRecorder : public Behaviour
{
    REGISTER_DERIVED_CLASS(MessageRecorder, Behaviour)
public:
    MessageRecorder(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}
    void AddToManager() override {}
    void RemoveFromManager() override {}

    void OnPreCull() { Record("OnPreCull"); }
    void OnPreRender() { Record("OnPreRender"); }
    void OnPostRender() { Record("OnPostRender"); }

    std::string m_Label;
    // Keyed by message name; each runs once.
    std::map<std::string, std::function<void()>> m_Reactions;

private:
    void Record(const char* message);
};

// A per-camera layer that records its calls.
class RecordingLayer : public CameraRenderable
{
public:
    explicit RecordingLayer(std::string label) : m_Label(std::move(label)) {}
    void PreRender() override { Events().push_back(m_Label + " pre"); }
    void PostRender() override { Events().push_back(m_Label + " post"); }
    std::string m_Label;
};

class CameraTest : public ::testing::Test
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override;
    void TearDown() override;

    // An active game object with a transform, a message recorder labelled `name` and a camera that
    // clears with `color` by solid colour; listed by the render manager.
    Camera& MakeCamera(const char* name, float depth, const Rectf& rect, const ColorRGBAf& color);
    MessageRecorder& RecorderOf(Camera& camera);
    // Destroys the camera's game object and its components now.
    void DestroyCamera(Camera& camera);
    // Fills the whole surface with one colour.
    void FillSurface(float r, float g, float b);
    HeadlessGLES::Pixel Pixel(int x, int y) const { return m_Surface.ReadPixel(x, y); }
    // The cameras of a list by their recorder labels.
    std::vector<std::string> Labels(const RenderManager::CameraContainer& cameras);

    HeadlessGLES m_Surface;
    GfxDevice* m_Device = nullptr;
    RenderManager* m_RenderManager = nullptr;
    std::vector<Quelt::GameObject*> m_GameObjects;
};

// Whether a pixel has the colour (bytes of r, g, b).
::testing::AssertionResult PixelIs(const HeadlessGLES::Pixel& pixel, int r, int g, int b);
// Element-wise comparison of two matrices.
::testing::AssertionResult MatricesNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 1e-5f);
