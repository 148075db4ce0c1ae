// Runtime/BaseClasses/BaseClassesRegistration.h
// Registration of the core's own classes. Static initialisers in static libraries are dropped by the
// linker, so nothing registers itself: the executable (and each test program) calls the registration
// function of every area explicitly, in this order, before the registry is initialised:
//
//     Object::SetMaximumClassID(Object::kDefaultMaxClassID);
//     RegisterBaseClassesClasses();      // this area
//     ...                                // later areas' own Register...Classes()
//     RegisterPlaceholderClasses();      // the rows nobody registered (PlaceholderClasses.h)
//     Object::InitializeAllClasses();
//     Quelt::GameObject::InitializeMessageIdentifiers();
//     ManagerContext::InitializeClasses();
//     RegisterDefaultTagsAndLayerMasks();
//
// and, once every class's InitializeClass has run (Object::CallInitializeClass),
// Quelt::GameObject::InitializeMessageHandlers().
#pragma once

// The classes registered by RegisterBaseClassesClasses: Object, GameObject, Component,
// LevelGameManager, GlobalGameManager, Behaviour, GameManager, Filter, Pipeline, EditorExtension,
// TextAsset, NotificationManager, TagManager, NamedObject.
constexpr bool IsBaseClassesClassID(int classID)
{
    switch (classID)
    {
    case 0:   // Object
    case 1:   // GameObject
    case 2:   // Component
    case 3:   // LevelGameManager
    case 6:   // GlobalGameManager
    case 8:   // Behaviour
    case 9:   // GameManager
    case 16:  // Filter
    case 17:  // Pipeline
    case 18:  // EditorExtension
    case 49:  // TextAsset
    case 52:  // NotificationManager
    case 78:  // TagManager
    case 130: // NamedObject
        return true;
    default:
        return false;
    }
}

// Records the callbacks of the core's classes (Object itself is registered through their base chains).
void RegisterBaseClassesClasses();
