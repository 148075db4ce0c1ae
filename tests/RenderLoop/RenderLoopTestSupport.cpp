/*
 * Carries the render-loop tests from engine start to pixel checks. A global environment starts the
 * engine once, and the fixture then installs fresh managers for each test and tears them down
 * again. The builders assemble active scene objects and record what they create in the fixture's
 * lists, which TearDown walks to destroy them. RunFrame drives one frame, during which probes
 * append to Events() and a live DrawRecorder appends to Draws(). Both lists are static, so they
 * are cleared at the start of a test or recorder rather than at its end.
 */
#include "tests/RenderLoop/RenderLoopTestSupport.h"
#include "External/vorlex/VorlexRuntime.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/RenderingStartup.h"
#include "tests/Support/SceneObjects.h"
#include <cstdlib>

IMPLEMENT_CLASS_HAS_INIT(VisibilityProbe)

HeadlessGLES& TestSurface()
{
    static HeadlessGLES s_Surface;
    return s_Surface;
}

namespace
{
HeadlessGLES& Surface()
{
    return TestSurface();
}

// The engine's start-up order with the probe recorded before the placeholders. The device lives for
// the whole program, as shaders built against it keep its objects.
class RenderLoopEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartRenderingEngine(Surface(), 64, 64,
                             []
                             {
                                 RegisterTransformClasses();
                                 RegisterMiscTimeClasses();
                                 RegisterPlayerSettingsClasses();
                                 RegisterInputClasses();
                                 RegisterGraphicsClasses();
                                 RegisterMaterialsClasses();
                                 RegisterCameraClasses();
                                 RegisterMeshClasses();
                                 RegisterRenderLoopClasses();
                                 RegisterClass_VisibilityProbe();
                             });
    }
    void TearDown() override { StopRenderingEngine(Surface()); }
};

// Runs during static initialization, before main, so the environment is in place when googletest
// starts its tests. Googletest owns and deletes the object; the variable exists only to make the
// call happen.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new RenderLoopEnvironment);

// Null until a recorder is constructed. There is one saved set, so only one recorder may be alive
// at a time: a second would save the recording functions as the originals, and they would then
// call themselves.
decltype(gGL.DrawElements) gSavedDrawElements = nullptr;
decltype(gGL.DrawArrays) gSavedDrawArrays = nullptr;

void RecordDraw()
{
    float modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    Matrix4x4f toWorld;
    // The modelview is view times world, so applying the inverse view to its translation leaves
    // the world position. An object at z 5 seen from a camera at z -10 is 15 units deep in eye
    // space and comes back as z 5.
    InvertMatrix4x4_Full(device->GetViewMatrix().GetPtr(), toWorld.GetPtr());
    // GL returns the matrix column by column, so elements 12 to 14 are the translation, which is
    // where the mesh's origin lands in eye space.
    const Vector3f eye(modelView[12], modelView[13], modelView[14]);
    DrawRecorder::Draws().push_back(toWorld.MultiplyPoint3(eye));
}

// Forwards the call after logging it, so a test can check draw order and pixels in the same frame.
void GL_APIENTRY RecordingDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    RecordDraw();
    gSavedDrawElements(mode, count, type, indices);
}

void GL_APIENTRY RecordingDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    RecordDraw();
    gSavedDrawArrays(mode, first, count);
}
} // namespace

std::vector<std::string>& Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

void VisibilityProbe::InitializeClass()
{
    using Quelt::GameObject;
    // The handlers are bound per class, with the method as a template argument. For the
    // will-render message CalculateSupportedMessages also has a say: it reports that message only
    // while m_WantsWillRender is set.
    GameObject::RegisterMessageHandler(
        ClassID(VisibilityProbe), kBecameVisible,
        &MessageCallbackVoid<VisibilityProbe, &VisibilityProbe::OnBecameVisible>, 0);
    GameObject::RegisterMessageHandler(
        ClassID(VisibilityProbe), kBecameInvisible,
        &MessageCallbackVoid<VisibilityProbe, &VisibilityProbe::OnBecameInvisible>, 0);
    GameObject::RegisterMessageHandler(
        ClassID(VisibilityProbe), kOnWillRenderObject,
        &MessageCallbackVoid<VisibilityProbe, &VisibilityProbe::OnWillRenderObject>, 0);
}

void VisibilityProbe::Record(const char* what)
{
    // Label "quad" with "visible" gives "quad visible"; m_ReactOn has to equal that whole string
    // to trigger the reaction.
    const std::string event = m_Label + " " + what;
    Events().push_back(event);
    if (m_Reaction && event == m_ReactOn)
    {
        // Moved to a local and cleared before the call, so an event raised inside the reaction
        // cannot start it again. The reaction may even destroy this probe, since the running
        // function lives on the stack and no member is touched afterwards.
        std::function<void()> reaction = std::move(m_Reaction);
        m_Reaction = nullptr;
        reaction();
    }
}

DrawRecorder::DrawRecorder()
{
    // Drops what an earlier recorder logged, so the list covers this recorder's draws only. Create
    // it before the frame to be observed.
    Draws().clear();
    gSavedDrawElements = gGL.DrawElements;
    gSavedDrawArrays = gGL.DrawArrays;
    gGL.DrawElements = &RecordingDrawElements;
    gGL.DrawArrays = &RecordingDrawArrays;
}

DrawRecorder::~DrawRecorder()
{
    // Only the entry points are put back; the logged positions stay readable until the next
    // recorder is constructed.
    gGL.DrawElements = gSavedDrawElements;
    gGL.DrawArrays = gSavedDrawArrays;
}

std::vector<Vector3f>& DrawRecorder::Draws()
{
    static std::vector<Vector3f> s_Draws;
    return s_Draws;
}

// ---- fixture ----------------------------------------------------------------------------------------

void RenderLoopTest::SetUp()
{
    // A fatal failure leaves SetUp here, before the device is dereferenced, and googletest then
    // skips the test body.
    ASSERT_NE(device, nullptr) << Surface().GetError();
    Events().clear();
    device->SetViewport(0, 0, kSize, kSize);
    const RenderingManagers managers = InstallRenderingManagers(kSize, kSize);
    m_RenderManager = managers.render;
    m_Time = managers.time;
    m_Scene = managers.scene;
    m_Settings = managers.settings;
    // Created here rather than by InstallRenderingManagers. TearDown finds it again through its
    // context slot and destroys it there.
    m_BuildSettings = static_cast<BuildSettings*>(Object::Produce(ClassID(BuildSettings)));
    m_BuildSettings->Reset();
    SetManagerPtrInContext(ManagerContext::kBuildSettings, m_BuildSettings);
}

void RenderLoopTest::TearDown()
{
    // Entries are null where a test already destroyed the object. DestroyObject nulls entries
    // instead of erasing them, which keeps this loop's iterators valid.
    for (Quelt::GameObject* gameObject : m_GameObjects)
    {
        if (gameObject != nullptr)
            DestroyObject(*gameObject);
    }
    m_GameObjects.clear();
    for (Object* asset : m_Assets)
        DestroySingleObject(asset);
    m_Assets.clear();
    RenderingServices::FlushCuller(nullptr);
    for (int slot : {ManagerContext::kScene, ManagerContext::kRenderSettings, ManagerContext::kTimeManager,
                     ManagerContext::kRenderManager, ManagerContext::kBuildSettings})
    {
        Object* manager = GetManagerPtrFromContext(slot);
        // The slot is emptied before the manager is destroyed, so a lookup made during destruction
        // gets null and not a dying object.
        SetManagerPtrInContext(slot, nullptr);
        DestroySingleObject(manager);
    }
    ReleaseScreenManager();
    Renderer::UpdateAllRenderers(); // empties the queue of renderers that were destroyed
}

void RenderLoopTest::DestroyObject(Quelt::GameObject& gameObject)
{
    // Iterates by reference so that the list entry itself is nulled and TearDown will not destroy
    // the object twice. m_Cameras is not updated, so a camera destroyed this way must no longer be
    // reached through it.
    for (Quelt::GameObject*& listed : m_GameObjects)
    {
        if (listed == &gameObject)
            listed = nullptr;
    }
    // Copied first because destroying a component may change the list being indexed.
    std::vector<Object*> components;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        components.push_back(gameObject.GetComponentPtrAtIndex(i));
    for (Object* component : components)
        DestroySingleObject(component);
    DestroySingleObject(&gameObject);
}

namespace
{
// Leaves the object inactive: callers attach and configure the components first, then activate it.
Quelt::GameObject* NewGameObject(const char* name, std::vector<Quelt::GameObject*>& list)
{
    auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
    gameObject->Reset();
    gameObject->SetName(name);
    list.push_back(gameObject);
    return gameObject;
}
} // namespace

Camera& RenderLoopTest::MakeCamera(const ColorRGBAf& color)
{
    Quelt::GameObject* gameObject = NewGameObject("Camera", m_GameObjects);
    Attach<Transform>(*gameObject).SetPosition(Vector3f(0, 0, -10));
    Camera& camera = Attach<Camera>(*gameObject);
    m_Cameras.push_back(&camera);
    camera.SetClearFlags(Camera::kSolidColour);
    camera.SetBackgroundColor(color);
    // At distance 10 the half height is 10 * tan(30°), about 5.77 units, for 32 pixels, or roughly
    // 5.5 pixels per unit. A quad spanning x -3 to -1 at z 0 therefore covers about pixels 15 to
    // 26.
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    gameObject->Activate();
    return camera;
}

MeshRenderer& RenderLoopTest::MakeRenderer(const char* label, Mesh* mesh, Quelt::Material* material,
                                           const Vector3f& position)
{
    Quelt::GameObject* gameObject = NewGameObject(label, m_GameObjects);
    Attach<Transform>(*gameObject).SetPosition(position);
    Attach<MeshFilter>(*gameObject).SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer& renderer = Attach<MeshRenderer>(*gameObject);
    // The slot has to exist before a material can be put in it.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Quelt::Material>(material), 0);
    Attach<VisibilityProbe>(*gameObject).m_Label = label;
    gameObject->Activate();
    return renderer;
}

Light& RenderLoopTest::MakeLight(LightType type, const Vector3f& position, const Quaternionf& rotation,
                                 const ColorRGBAf& color)
{
    Quelt::GameObject* gameObject = NewGameObject("Light", m_GameObjects);
    Transform& transform = Attach<Transform>(*gameObject);
    transform.SetPosition(position);
    transform.SetRotation(rotation);
    Light& light = Attach<Light>(*gameObject);
    light.SetType(type);
    light.SetColor(color);
    gameObject->Activate();
    return light;
}

Mesh* RenderLoopTest::MakeQuadMesh(float size)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh->Reset();
    // Half the side is passed in, so 0.5 gives a quad of side 1. Corners run lower left, upper
    // left, upper right, lower right as seen from -z, which makes both triangles clockwise for the
    // camera of MakeCamera.
    const Vector3f vertices[] = {{-size, -size, 0}, {-size, size, 0}, {size, size, 0}, {size, -size, 0}};
    const Vector3f normals[] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const Vector2f uv[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const UInt16 triangles[] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(vertices, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUV(uv, 4);
    mesh->SetTriangles(triangles, 6, 0, false);
    m_Assets.push_back(mesh);
    return mesh;
}

Mesh* RenderLoopTest::MakeCubeMesh(float s)
{
    // Corners are not shared between faces because each face needs its own normal and uv, hence 4
    // vertices for each of 6 faces.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh->Reset();
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;
    std::vector<UInt16> triangles;
    // Each face: a normal n and two axes u, v with u x v = -n, so that the corners run clockwise as
    // seen from outside (the device's front faces).
    const Vector3f faces[6][3] = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                                  {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                  {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
    for (const auto& face : faces)
    {
        const Vector3f n = face[0], u = face[1], v = face[2];
        // Offsets the quad's index pattern to this face's vertices: the third face starts at 8 and
        // gets 8, 9, 10, 8, 10, 11.
        const UInt16 base = static_cast<UInt16>(vertices.size());
        const Vector3f corners[4] = {n - u - v, n - u + v, n + u + v, n + u - v};
        const Vector2f uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i)
        {
            vertices.push_back(corners[i] * s);
            normals.push_back(n);
            uv.push_back(uvs[i]);
        }
        for (UInt16 index : {0, 1, 2, 0, 2, 3})
            triangles.push_back(static_cast<UInt16>(base + index));
    }
    mesh->SetVertices(vertices.data(), static_cast<unsigned>(vertices.size()));
    mesh->SetNormals(normals.data(), static_cast<int>(normals.size()));
    mesh->SetUV(uv.data(), static_cast<int>(uv.size()));
    mesh->SetTriangles(triangles.data(), static_cast<unsigned>(triangles.size()), 0, false);
    m_Assets.push_back(mesh);
    return mesh;
}

Quelt::Material* RenderLoopTest::MakeMaterial(const std::string& shaderText)
{
    Quelt::Material* material = Quelt::Material::CreateMaterial(shaderText.c_str(), 0);
    // Listed ahead of its shader, and TearDown goes in list order, so the material is destroyed
    // before the shader it uses.
    m_Assets.push_back(material);
    if (material != nullptr && material->GetShader() != nullptr)
        m_Assets.push_back(material->GetShader());
    return material;
}

void RenderLoopTest::RunFrame()
{
    // Takes the frame count before it advances, so the slots are judged against the frame that has
    // just ended.
    m_Scene->ReleaseInvisibleSlots(static_cast<short>(m_Time->GetSceneFrameCount()));
    m_Time->IncrementSceneFrameCount();
    Renderer::UpdateAllRenderers();
    m_RenderManager->RenderCameras();
    m_Scene->ClearIntermediateRenderers();
}

std::string SolidColorShader(const std::string& queue)
{
    // Anything but exactly "Geometry" counts, so "Geometry+500" and "Overlay" blend and skip depth
    // writes too. With alpha 1 the blend is source * 1 + destination * 0, which still gives the
    // plain colour.
    const bool transparent = queue != "Geometry";
    return "Shader \"Test/Solid " + queue +
           "\" {\n Properties { _Color (\"Color\", Color) = (1,1,1,1) }\n"
           " SubShader {\n  Tags { \"Queue\" = \"" +
           queue + "\" }\n  Pass {\n" +
           (transparent ? "   Blend SrcAlpha OneMinusSrcAlpha\n   ZWrite Off\n" : "") +
           "   Color [_Color]\n  }\n }\n}\n";
}

std::string VertexLitShader()
{
    // The combiner doubles the lit colour and takes alpha from _Color: a lit 0.25 becomes 0.5, and
    // values from 0.5 up saturate at 1. The texture named in SetTexture does not enter the result.
    return "Shader \"Test/VertexLit\" {\n Properties { _Color (\"Color\", Color) = (1,1,1,1) }\n"
           " SubShader {\n  Pass {\n   Material { Diffuse [_Color] Ambient [_Color] }\n   Lighting On\n"
           "   SetTexture [_Dummy] { constantColor [_Color] Combine primary DOUBLE, constant }\n  }\n }\n}\n";
}

::testing::AssertionResult PixelNear(const HeadlessGLES::Pixel& pixel, int r, int g, int b, int tolerance)
{
    // The bound is inclusive and applies to each channel separately: with tolerance 2, 253 matches
    // 255 and 252 does not. Alpha is not compared.
    if (std::abs(pixel.r - r) <= tolerance && std::abs(pixel.g - g) <= tolerance &&
        std::abs(pixel.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    // The casts make the channels print as numbers, since a byte-sized type would be streamed as a
    // character.
    return ::testing::AssertionFailure()
           << "pixel is (" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << "), expected ("
           << r << ", " << g << ", " << b << ")";
}
