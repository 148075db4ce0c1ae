// Runtime/Export/Generated/ResourceLoadMatching.h
// What the loads by path share (Resources and AssetBundle): the class a type argument wants, the match
// of one loaded object against it, and the managed Object array of the matches.
#pragma once
#include "Runtime/Mono/MonoIncludes.h"

#include <vector>

class Object;

// The wanted class of a type argument; a null type raises before anything else is looked at.
MonoClass* WantedClass(MonoReflectionType* type);
bool WrapperMatches(MonoObject* wrapper, MonoClass* wanted);
// The object's wrapper when it is of the wanted type; else, for a game object, its first component of
// that type; else null.
MonoObject* MatchOf(Object& object, MonoClass* wanted, MonoReflectionType* type);
MonoArray* ObjectArray(const std::vector<MonoObject*>& wrappers);
