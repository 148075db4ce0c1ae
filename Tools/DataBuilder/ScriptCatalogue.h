// Tools/DataBuilder/ScriptCatalogue.h
// The builder's answers for generators of project descriptions (the game's Assets/make_project.py),
// so that they never keep copies of what the engine and the compiled scripts know:
//   - the class table: every registered class name with its class ID (placeholders included);
//   - the built-in tags (0-7) that have a name, with their numbers (user tags follow from 20000 in
//     the order a project lists them);
//   - the script classes of named assemblies: each class deriving from MonoBehaviour or
//     ScriptableObject, with its base, whether it is abstract, and exactly the fields the player
//     serializes (ClassifyScriptField, topmost base first) with their C# type names;
//   - the public static fields of named classes of those assemblies, read after the class's static
//     constructor ran: numbers, bools, strings, enums (as their numbers), arrays, and instances of
//     other classes or structs as objects of their public instance fields (base first).
//
// The answer is one JSON object, keys sorted:
//   {"builtinTags": {"MainCamera": 5, ...},
//    "classIDs": {"Transform": 4, ...},
//    "scriptAssemblies": {"Assembly-CSharp.dll": {"Star": {"base": "MonoBehaviour", "abstract": false,
//                          "kind": "MonoBehaviour", "fields": [{"name": "collectSound",
//                          "type": "QueltEngine.AudioClip"}, ...]}, ...}},
//    "staticValues": {"GoalTypes": {"Land": 1, ...}, "Settings": {"levels": [...], ...}}}
// Class names are full names ("Namespace.Class"; no namespace: the plain name). A float is written as
// the shortest decimal that reads back as the same float (8.8f as 8.8).
//
// Refusals (errors, no answer): an assembly name that is not a plain ".dll" file name of the managed
// folder, or that does not load; a class asked for static values that none of the described
// assemblies holds; a static constructor that raises (the exception is in the message); a value that
// is an engine object, a delegate, a pointer or a multi-dimensional array, or nests deeper than 32.
// Running a static constructor runs game code in the builder: it must not need a running player.
//
// Script classes and static values need the scripting runtime, which starts over the managed folder
// (StartBuilderScriptingRuntime, ScriptBuilder.h); the class and tag tables need only the engine. Main
// thread.
#pragma once
#include <string>
#include <vector>

struct ScriptCatalogueRequest
{
    bool classIDs = false;
    bool builtinTags = false;
    // Plain file names of assemblies in the managed folder ("Assembly-CSharp.dll").
    std::vector<std::string> assemblies;
    // Classes whose public static fields are wanted, by full name, looked for in `assemblies`.
    std::vector<std::string> staticClasses;
    // The folder named "Managed" (as for a build); needed when `assemblies` is not empty.
    std::string managedFolder;
};

struct ScriptCatalogueResult
{
    bool succeeded = false;
    std::vector<std::string> errors;
    // The answer (above), indented, with a final newline; empty when the request failed.
    std::string json;
};

// Starts the builder's engine when needed (InitializeDataBuilderEngine) and answers the request.
ScriptCatalogueResult DescribeScripts(const ScriptCatalogueRequest& request);
