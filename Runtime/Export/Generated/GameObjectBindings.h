// What the component bindings share: their bodies written by hand (GameObjectBindings.cpp,
// ObjectServicesBindings.cpp) and those the generator writes from Component.bindings' forward rows.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoExportUtility.h"

// The component's game object; raises the null-reference exception for a destroyed component and
// "The component is not attached to any game object!" for one without game object.
Quelt::GameObject& GetGameObjectThrow(Reference<Quelt::Component> self);
