// Runtime/BaseClasses/PlaceholderClasses.h
// Stand-ins for the rows of the class table whose owning areas are not built yet.
//
// A placeholder is registered with its row's class ID, name, base and abstract flag, and is marked in
// its registry record (Object::IsPlaceholderClass). It can be produced in memory (tests, tools), it
// takes part in derivation tests, component queries and message dispatch like any class, and it
// transfers no fields. The persistent manager must refuse to read an object of a placeholder class
// from a file, logging a line that names the class.
//
// One registration per class ID: RegisterPlaceholderClasses records a placeholder only for rows
// that no area has recorded callbacks for yet, and never for the core's own classes. So the start-up
// calls every area's registration function first (RegisterBaseClassesClasses and those of later
// areas) and RegisterPlaceholderClasses last, before Object::InitializeAllClasses. An area that builds
// a real class simply registers it; its placeholder then disappears without any change here.
//
// C++ layout: a placeholder derives from the nearest core class of its base chain (Behaviour,
// Component, NamedObject, TextAsset, GlobalGameManager, LevelGameManager, GameManager or
// EditorExtension). A placeholder on Behaviour's chain (Camera, Light, AudioSource, MonoBehaviour, ...)
// is a real Behaviour with an enabled state, but it joins no update manager. Code must never
// static-cast a placeholder object to the class of another area (a placeholder AudioSource is a
// Behaviour, not an AudioBehaviour).
#pragma once

// Records placeholders for the unclaimed rows; answers how many it recorded.
int RegisterPlaceholderClasses();
