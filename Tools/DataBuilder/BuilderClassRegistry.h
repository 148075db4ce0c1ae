// Tools/DataBuilder/BuilderClassRegistry.h
// Which classes the data builder can fill, and how. JSONRead is not one of Object's virtual transfer
// redirects (the player never links it), so the builder reaches a class's Transfer template through a
// table of "fillers" keyed by class ID: `RegisterBuilderClass<T>()` records one that casts the object
// to T and runs `T::Transfer(JSONRead&)`. An object whose exact class has no filler cannot be built.
//
// Extra fields: after a class's own Transfer, the extra-field fillers recorded for the object's class
// and each of its bases (most derived first) may visit more fields of the same description. This is
// where fields that no C++ Transfer names will be filled (a script component's serialized script
// fields, whose layout comes from the compiled scripts); whatever they visit counts as known.
//
// Filled once at start-up (main thread), read-only afterwards.
#pragma once
#include "Tools/DataBuilder/JSONRead.h"
#include <string>
#include <vector>

class Object;

typedef void (*BuilderFillFunction)(Object& object, JSONRead& transfer);
typedef void (*BuilderCompleteFunction)(Object& object);

// Records the filler of a class ID (a later one replaces an earlier one).
void RegisterBuilderFiller(int classID, BuilderFillFunction fill);
// The filler of exactly this class ID, or null.
BuilderFillFunction FindBuilderFiller(int classID);

// Records an extra-field filler for a class ID (several may be recorded; they run in recording order).
void RegisterBuilderExtraFields(int classID, BuilderFillFunction fill);
// Runs the extra-field fillers of the object's class and of its bases, most derived first.
void FillBuilderExtraFields(Object& object, JSONRead& transfer);

// Streamed data: just before an object of the class is written, the recorded function may move bulk
// bytes of it into the file's streaming resource image (`imageName` is the image's file name in the
// Data folder); the object then refers to them by offset.
typedef void (*BuilderStreamFunction)(Object& object, const std::string& imageName,
                                      std::vector<UInt8>& image);
void RegisterBuilderStreamedData(int classID, BuilderStreamFunction stream);
// The function of exactly this class ID, or null.
BuilderStreamFunction FindBuilderStreamedData(int classID);

// Completions: once every object is filled (before the checks), the functions recorded for an
// object's class and its bases may complete it or the objects it refers to.
void RegisterBuilderCompletion(int classID, BuilderCompleteFunction complete);
void CompleteBuiltObject(Object& object);

// Checks: once every object is filled, the checks recorded for an object's class and its bases run;
// a non-empty answer refuses the build with that message (after the object's label).
typedef std::string (*BuilderCheckFunction)(const Object& object);
void RegisterBuilderCheck(int classID, BuilderCheckFunction check);
// The messages of the object's checks (most derived class first), empty when it passes.
std::vector<std::string> CheckBuiltObject(const Object& object);

// Forgets every filler (tests).
void ClearBuilderClassRegistry();

template <class T> void FillThroughTransfer(Object& object, JSONRead& transfer)
{
    static_cast<T&>(object).Transfer(transfer);
}

template <class T> void RegisterBuilderClass()
{
    RegisterBuilderFiller(T::GetClassIDStatic(), &FillThroughTransfer<T>);
}
