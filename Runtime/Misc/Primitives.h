// Runtime/Misc/Primitives.h
// The five ready-made shapes: a complete, visible and collidable game object in one call. Its meshes
// and the default material are objects of the built-in resources; a resource that is missing leaves
// its reference empty and the game object is still made. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"

enum PrimitiveType : int // int-based: a script may ask for any number
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4
};

// A new, active game object with, in order, a transform, a mesh filter holding the shape's built-in
// mesh, a collider fitted to the mesh's bounds and a mesh renderer with "Default-Diffuse.mat" in
// slot 0; null (nothing made) for a type outside 0-4.
Quelt::GameObject* CreatePrimitive(PrimitiveType type);
