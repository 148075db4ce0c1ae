/*
 * Connects the particle classes to the rest of the engine in two separate steps.
 * RegisterParticleClasses runs each class's registration function and gives the mesh filter two
 * callbacks to read and set an emitter's mesh. InstallParticleHooks points the level loader and
 * the frame loop at the emitter's static update functions.
 */
#include "Runtime/Filters/Particles/ParticlesRegistration.h"

#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"

int RegisterClass_ParticleEmitter();
int RegisterClass_EllipsoidParticleEmitter();
int RegisterClass_MeshParticleEmitter();
int RegisterClass_ParticleAnimator();
int RegisterClass_WorldParticleCollider();
int RegisterClass_ParticleRenderer();

namespace
{
// The cast is unchecked, so the caller must pass a MeshParticleEmitter; another component type
// would be undefined behaviour.
PPtr<Mesh> GetEmitterMesh(Quelt::Component& emitter)
{
    return static_cast<MeshParticleEmitter&>(emitter).GetMesh();
}

void SetEmitterMesh(Quelt::Component& emitter, PPtr<Mesh> mesh)
{
    static_cast<MeshParticleEmitter&>(emitter).SetMesh(mesh);
}
} // namespace

void RegisterParticleClasses()
{
    RegisterClass_ParticleEmitter();
    RegisterClass_EllipsoidParticleEmitter();
    RegisterClass_MeshParticleEmitter();
    RegisterClass_ParticleAnimator();
    RegisterClass_WorldParticleCollider();
    RegisterClass_ParticleRenderer();
    MeshEmitterHooks hooks;
    hooks.getMesh = &GetEmitterMesh;
    hooks.setMesh = &SetEmitterMesh;
    SetMeshEmitterHooks(hooks);
}

void InstallParticleHooks()
{
    // Each table is read, changed in one entry and written back whole, so entries installed
    // earlier by other areas survive.
    LevelLoadingHooks levels = GetLevelLoadingHooks();
    levels.updateParticles = &ParticleEmitter::UpdateAllParticleSystemsAfterLoad;
    SetLevelLoadingHooks(levels);

    // Particles update after the audio update; after a level load they update once before the
    // renderers (LevelLoading's CleanupAfterLoad calls the two in that order).
    PlayerLoopHooks loop = GetPlayerLoopHooks();
    loop.updateParticles = &ParticleEmitter::UpdateAllParticleSystems;
    SetPlayerLoopHooks(loop);
}
