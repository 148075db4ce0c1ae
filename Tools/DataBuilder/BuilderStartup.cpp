#include "Tools/DataBuilder/BuilderStartup.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/Filter.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/LineAndTextRegistration.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/ParticlesRegistration.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/GameCode/NotificationManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Materials/CGProgram.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRegistration.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/AssetBuilders.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"
#include "Tools/DataBuilder/FontBaking.h"
#include "Tools/DataBuilder/ScriptBuilder.h"

void InitializeDataBuilderEngine(void (*registerMoreClasses)())
{
    static bool s_Initialized = false;
    if (s_Initialized)
        return;
    s_Initialized = true;

    Object::SetMaximumClassID(Object::kDefaultMaxClassID);
    RegisterBaseClassesClasses();
    RegisterTransformClasses();
    RegisterMiscTimeClasses();
    RegisterInputClasses();
    RegisterGraphicsClasses();
    RegisterMaterialsClasses();
    RegisterPlayerSettingsClasses();
    RegisterCameraClasses();
    RegisterMeshClasses();
    RegisterFontClasses();
    RegisterGUILayerClasses();
    RegisterAnimationClasses();
    RegisterAudioClasses();
    RegisterNetworkClasses();
    RegisterRenderLoopClasses();
    RegisterLineAndTextClasses();
    RegisterDynamicsClasses();
    RegisterParticleClasses();
    if (registerMoreClasses != nullptr)
        registerMoreClasses();
    // Script assets, the script manager and script components; callers that put classes of their own
    // under those IDs keep them, and the builder then treats them as ordinary classes.
    const bool hostsScripts = !Object::HasRecordedClassCallbacks(ClassID(MonoBehaviour)) &&
                              !Object::HasRecordedClassCallbacks(ClassID(MonoScript)) &&
                              !Object::HasRecordedClassCallbacks(ClassID(MonoManager));
    if (hostsScripts)
        RegisterMonoClasses();
    // Shared-asset files hold a PreloadData; callers that registered it already keep theirs.
    if (!Object::HasRecordedClassCallbacks(ClassID(PreloadData)))
        RegisterMiscLoadingClasses();
    RegisterPlaceholderClasses();
    Object::InitializeAllClasses();
    Quelt::GameObject::InitializeMessageIdentifiers();
    ManagerContext::InitializeClasses();
    RegisterDefaultTagsAndLayerMasks();
    Object::CallInitializeClass();
    Quelt::GameObject::InitializeMessageHandlers();

    RegisterDataBuilderClasses();
    if (hostsScripts)
        RegisterScriptBuilderClasses();
}

namespace
{
// A mesh collider's mesh is cooked at load, on the loading thread, in the kind the collider uses.
void AskMeshToCookAtLoad(Object& object)
{
    auto& collider = static_cast<MeshCollider&>(object);
    if (Mesh* mesh = collider.GetSharedMesh())
        mesh->SetMeshUsageFlags(mesh->GetMeshUsageFlags() | (collider.GetConvex() ? 0x2 : 0x4));
}

// A joint ties its game object's Rigidbody to another: without one the player would make no joint.
std::string JointHasBody(const Object& object)
{
    const auto& joint = static_cast<const Quelt::Joint&>(object);
    if (joint.GetGameObjectPtr() && !joint.QueryComponent<Rigidbody>())
        return "a joint needs a Rigidbody on its game object";
    return std::string();
}
} // namespace

void RegisterDataBuilderClasses()
{
    // Engine core.
    RegisterBuilderClass<EditorExtension>();
    RegisterBuilderClass<Quelt::GameObject>();
    RegisterBuilderClass<Quelt::Component>();
    RegisterBuilderClass<Pipeline>();
    RegisterBuilderClass<TextAsset>();
    RegisterBuilderClass<NotificationManager>();
    RegisterBuilderClass<TagManager>();
    RegisterBuilderClass<Transform>();
    // Player: time.
    RegisterBuilderClass<TimeManager>();
    RegisterBuilderClass<DelayedCallManager>();
    // Player: input and quality settings.
    RegisterBuilderClass<InputManager>();
    RegisterBuilderClass<QualitySettings>();
    // Player: the settings read first at start-up, and what level 0 needs to draw (a camera).
    RegisterBuilderClass<PlayerSettings>();
    RegisterBuilderClass<BuildSettings>();
    RegisterBuilderClass<ResourceManager>();
    RegisterBuilderClass<AssetBundle>();
    RegisterBuilderClass<RenderManager>();
    RegisterBuilderClass<Camera>();
    // Player: what a shared-asset file lists for preloading.
    RegisterBuilderClass<PreloadData>();
    // Shaders, materials, the shader name map and shader program assets. The builder never awakes what it
    // fills, so a shader's text is stored as written and parsed only by the player, against its device.
    RegisterBuilderClass<Shader>();
    RegisterBuilderClass<Quelt::Material>();
    RegisterBuilderClass<ScriptMapper>();
    RegisterBuilderClass<CGProgram>();
    // Textures from pictures and meshes from descriptions or primitive shapes; the builder has no
    // device, so neither uploads anything.
    RegisterBuilderClass<Texture2D>();
    RegisterBuilderClass<Cubemap>();
    RegisterBuilderClass<Texture3D>();
    RegisterBuilderClass<RenderTexture>();
    RegisterBuilderClass<Mesh>();
    // Animation clips (curves with their keys and slopes, events) and the components that play them.
    RegisterBuilderClass<AnimationClip>();
    RegisterBuilderClass<Animation>();
    RegisterBuilderClass<AnimationManager>();
    // Audio: the manager's settings, clips from sound files, and the components.
    RegisterBuilderClass<AudioManager>();
    RegisterBuilderClass<NetworkManager>();
    RegisterBuilderClass<NetworkView>();
    RegisterBuilderClass<MasterServerInterface>();
    RegisterBuilderClass<AudioClip>();
    RegisterBuilderClass<AudioSource>();
    RegisterBuilderClass<AudioListener>();
    RegisterBuilderClass<AudioReverbZone>();
    RegisterBuilderClass<AudioLowPassFilter>();
    RegisterBuilderClass<AudioHighPassFilter>();
    RegisterBuilderClass<AudioEchoFilter>();
    RegisterBuilderClass<AudioChorusFilter>();
    RegisterBuilderClass<AudioDistortionFilter>();
    RegisterBuilderClass<AudioReverbFilter>();
    // The renderers of meshes, lights and the scene-wide look.
    RegisterBuilderClass<MeshFilter>();
    RegisterBuilderClass<MeshRenderer>();
    RegisterBuilderClass<SkinnedMeshRenderer>();
    RegisterBuilderClass<Light>();
    RegisterBuilderClass<Skybox>();
    // Cameras' GUI layers and the screen-space elements they draw.
    RegisterBuilderClass<GUILayer>();
    RegisterBuilderClass<GUITexture>();
    RegisterBuilderClass<GUIText>();
    RegisterBuilderClass<RenderSettings>();
    RegisterBuilderClass<LightmapSettings>();
    RegisterBuilderClass<Projector>();
    RegisterBuilderClass<HaloManager>();
    RegisterBuilderClass<Halo>();
    RegisterBuilderClass<HaloLayer>();
    RegisterBuilderClass<Flare>();
    RegisterBuilderClass<LensFlare>();
    RegisterBuilderClass<FlareLayer>();
    RegisterBuilderClass<WindZone>();
    RegisterBuilderClass<Tree>();
    RegisterBuilderClass<OcclusionArea>();
    RegisterBuilderClass<Quelt::Scene>();
    // Line and trail renderers and text meshes.
    RegisterBuilderClass<LineRenderer>();
    RegisterBuilderClass<TrailRenderer>();
    RegisterBuilderClass<TextMesh>();
    // Physics: the settings in mainData, materials, colliders, character controllers, bodies, joints
    // and constant forces.
    RegisterBuilderClass<PhysicsManager>();
    RegisterBuilderClass<PhysicMaterial>();
    RegisterBuilderClass<BoxCollider>();
    RegisterBuilderClass<SphereCollider>();
    RegisterBuilderClass<CapsuleCollider>();
    RegisterBuilderClass<RaycastCollider>();
    RegisterBuilderClass<MeshCollider>();
    RegisterBuilderClass<WheelCollider>();
    RegisterBuilderCompletion(ClassID(MeshCollider), &AskMeshToCookAtLoad);
    RegisterBuilderClass<CharacterController>();
    RegisterBuilderClass<Quelt::FixedJoint>();
    RegisterBuilderClass<Quelt::HingeJoint>();
    RegisterBuilderClass<Quelt::SpringJoint>();
    RegisterBuilderClass<Quelt::CharacterJoint>();
    RegisterBuilderClass<Quelt::ConfigurableJoint>();
    RegisterBuilderCheck(ClassID(Joint), &JointHasBody);
    RegisterBuilderClass<Rigidbody>();
    RegisterBuilderClass<ConstantForce>();
    // Particles: emitters, animators, world colliders and particle renderers.
    RegisterBuilderClass<EllipsoidParticleEmitter>();
    RegisterBuilderClass<MeshParticleEmitter>();
    RegisterBuilderClass<ParticleAnimator>();
    RegisterBuilderClass<WorldParticleCollider>();
    RegisterBuilderClass<ParticleRenderer>();
    RegisterAssetBuilderFields();
    // Fonts baked with FreeType from a system font, and their atlases.
    RegisterFontBuilderFields();
}
