// Runtime/Filters/Particles/ParticlesRegistration.h
// The particle area's classes and the mesh filter's hand-over of the mesh to the mesh emitter.
#pragma once

// Registers the emitters, the animator, the world collider and the renderer, and installs the mesh
// filter's emitter hooks (the data builder needs them as much as the player).
void RegisterParticleClasses();
// The level loader's particle update after a load (ParticleEmitter::UpdateAllParticleSystemsAfterLoad)
// and the frame loop's (ParticleEmitter::UpdateAllParticleSystems). Fills only those entries; the
// player's start-up calls it.
void InstallParticleHooks();
