// bench/Support/BenchScene.h
// The set-up the drawing benchmarks share: the engine started on a headless surface with the classes
// a scene of mesh renderers needs (and the benchmark's own), the managers of a drawn scene, and a
// camera that clears to its colour.
#pragma once
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/RenderingStartup.h"
#include "tests/Support/SceneObjects.h"

// StartRenderingEngine with the transform, time, input, graphics, materials, camera, mesh and render
// loop classes, then `registerMore`, and InstallRenderingManagers at the surface's size. False, with
// the surface's error, when the surface does not open.
template <class RegisterMore>
bool StartSceneBench(HeadlessGLES& surface, int width, int height, RegisterMore registerMore,
                     RenderingManagers* managers = nullptr)
{
    const bool started = StartRenderingEngine(surface, width, height,
                                              [&]
                                              {
                                                  RegisterTransformClasses();
                                                  RegisterMiscTimeClasses();
                                                  RegisterInputClasses();
                                                  RegisterGraphicsClasses();
                                                  RegisterMaterialsClasses();
                                                  RegisterCameraClasses();
                                                  RegisterMeshClasses();
                                                  RegisterRenderLoopClasses();
                                                  registerMore();
                                              });
    if (!started)
        return false;
    const RenderingManagers installed = InstallRenderingManagers(width, height);
    if (managers != nullptr)
        *managers = installed;
    return true;
}

// An active camera at `position` (looking along +z) that clears to its background colour.
inline Camera& AddBenchCamera(const Vector3f& position)
{
    Quelt::GameObject& cameraObject = NewGameObject();
    Attach<Transform>(cameraObject).SetPosition(position);
    Camera& camera = Attach<Camera>(cameraObject);
    camera.SetClearFlags(Camera::kSolidColour);
    cameraObject.Activate();
    return camera;
}
