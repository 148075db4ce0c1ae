// Runtime/GameCode/GameObjectBounds.h
// Bounding boxes of game objects, read from their renderer or, failing that, from their mesh filter's
// mesh (through RenderingServiceHooks.h). Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/AABB.h"

// The renderer is active (it has an owner and the owner is active) and its visible flag is set.
bool HasAABB(Quelt::Component& renderer);

// The first renderer's local box when HasAABB; else the mesh filter's mesh box (mesh space); else the
// zero box and false.
bool CalculateLocalAABB(Quelt::GameObject& gameObject, AABB& box);
// The first renderer's world box when HasAABB; else the mesh filter's mesh box carried through the
// transform's local-to-world matrix (unchanged without a transform); else the zero box and false.
bool CalculateWorldAABB(Quelt::GameObject& gameObject, AABB& box);
// The box of the previous operation (the zero box when it fails).
AABB CalculateWorldAABB(Quelt::GameObject& gameObject);
