// tests/Support/EngineStartup.h
// The engine's classes started for a test program or benchmark in the player's order: the base
// classes, the program's own, the placeholders, then each class's start-up steps.
#pragma once
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"

// Registers the base classes, then the program's own (`registerClasses`), then the placeholders, and
// runs the classes' start-up steps.
template <class RegisterClasses> void StartEngineClasses(RegisterClasses registerClasses)
{
    Object::SetMaximumClassID(Object::kDefaultMaxClassID);
    RegisterBaseClassesClasses();
    registerClasses();
    RegisterPlaceholderClasses();
    Object::InitializeAllClasses();
    Quelt::GameObject::InitializeMessageIdentifiers();
    ManagerContext::InitializeClasses();
    RegisterDefaultTagsAndLayerMasks();
    Object::CallInitializeClass();
    Quelt::GameObject::InitializeMessageHandlers();
}
