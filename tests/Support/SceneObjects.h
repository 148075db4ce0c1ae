// tests/Support/SceneObjects.h
// Game objects and components made the low-level way for tests and benchmarks that build scenes by
// hand: produced and reset, attached without the requirement checks or messages of AddComponent.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// A new game object: produced and reset, not active yet.
inline Quelt::GameObject& NewGameObject()
{
    auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
    gameObject->Reset();
    return *gameObject;
}

// A new component of T (its class's own ID), reset and attached to the game object.
template <class T> T& Attach(Quelt::GameObject& gameObject)
{
    Object* component = Object::Produce(T::GetClassIDStatic());
    component->Reset();
    gameObject.AddComponent(*static_cast<Quelt::Component*>(component));
    return *static_cast<T*>(component);
}
