// Runtime/GameCode/ComponentRequirement.h
// Which components need which others, which may appear more than once on one game object, and
// whether a component may be removed.
//
// Two fixed tables, built together on the first query (the class registry must be complete by then)
// and never changed afterwards:
// * required classes: each source pair (class, required class) is entered for the class and for every
//   registered class derived from it, so for example every collider requires Transform and the audio
//   filters require the abstract AudioBehaviour;
// * multiple inclusion: HingeJoint, FixedJoint, CharacterJoint, ConfigurableJoint, AudioSource, Skybox,
//   MonoBehaviour and NetworkView may appear more than once; the table is read for the exact class ID.
//
// Script components take part through ScriptComponentHooks.h: a script class's declared required
// types count like engine requirements when a component is to be removed. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/ScriptComponentHooks.h"
#include <set>
#include <string>

// The ascending set of class IDs the class requires (empty for none).
const std::set<int>& FindRequiredComponentsForComponent(int classID);
// Whether components of exactly this class may appear more than once on one game object.
bool DoesComponentAllowMultipleInclusion(int classID);

// True when the class is not abstract. Otherwise false, with the text (when given) "Adding component
// failed. Add required component of type %s to the game object '%s' first.", listing every
// non-abstract class derived from it as 'Name', joined by " or ", in ascending class-ID order.
bool CheckForAbstractClass(Quelt::GameObject& gameObject, int classID, std::string* error);

// Whether the component may be removed from its game object. False, text untouched, for a component
// that is detached or missing from its game object's list. False with the reason for the transform
// and for a component that another component depends on (an engine requirement on its exact class,
// or a script class's required type that it satisfies) unless a second component of the same kind
// (the same script class for scripts, else the same class ID) keeps the dependents satisfied.
// When the result is true the text is cleared.
bool CanRemoveComponent(Quelt::Component& component, std::string* error);

// "<script name> (Script)" for a script component with a script; else the class name.
std::string GetComponentOrScriptName(Quelt::Component& component);

// The component's managed class (its script class for a script component, else the managed class of
// its engine class) equals `klass` or derives from or implements it; false when either is missing.
bool IsComponentSubclassOfMonoClass(Quelt::Component& component, MonoClass* klass);
